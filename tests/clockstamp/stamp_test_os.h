// What the Clockstamp tests need of the OS beyond tests/support/test_os.h:
// the system's error codes the fault-injecting table reports, and starting the
// built program with few file descriptors to spare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The system's own codes for the failures the tests make calls report; 0 for
// a failure the system does not have.
struct StampTestCodes {
  std::uint32_t ioError;           // the device failed (EIO)
  std::uint32_t accessDenied;      // the mode refuses the access asked for
  std::uint32_t interrupted;       // a signal ended the call (POSIX only)
  std::uint32_t sharingViolation;  // another open's sharing refused (Windows)
  std::uint32_t lockViolation;     // another process's lock refused (Windows)
};
extern const StampTestCodes kStampTestCodes;

// Whether the local time comes from a zone file the program reads (POSIX),
// rather than from the system's settings (Windows).
bool LocalTimeComesFromAZoneFile();
// Sets TZ for this process to `value`, or unsets it for nullptr (POSIX; on
// Windows nothing).
void SetTimeZoneSetting(const char* value);

// Whether a program can be started with a limit on its open files.
bool CanLimitDescriptors();

// Runs the program file `path` in the current directory with nothing open but
// the three standard streams, at most `limit` descriptors open at once, and the
// extra environment entries ("NAME=value"); waits for it. Its exit code, or -1
// when it could not be started or did not end by itself. Possible only where
// CanLimitDescriptors() says so.
int RunProgramWithDescriptorLimit(const std::string& path,
                                  const std::vector<std::string>& environment,
                                  int limit);

// ---- Faults inside the program and the system's own time zone

// Faults the preloaded fault library (fault_preload.cpp) makes inside a run
// of the built program, in the C library's own calls, which the table of
// system calls does not reach.
struct InjectedFaults {
  int failedAllocation = 0;     // this allocation of the process fails; 0: none
  bool interruptCalls = false;  // each interruptible file call is refused once
};

// Whether calls inside the built program can be made to fail through the
// preloaded fault library: not on Windows, not with other C libraries, not in
// a build whose sanitizer runtime must come first.
bool CanInjectFaults();

// What the system's zone file is during one run of the program.
enum class SystemZoneKind {
  kFile,            // a file holding `contents`
  kUnreadableFile,  // the same, which the user the program runs as may not read
  kMissing,         // no zone file at all
  kDanglingLink,    // a symbolic link to nothing
  kFifo,            // a FIFO, which no one writes to
};
struct SystemZone {
  SystemZoneKind kind = SystemZoneKind::kMissing;
  std::string contents;
};

// One run's conditions besides the zone.
struct ZoneRunConditions {
  std::vector<std::string> environment;  // "NAME=value"; TZ is unset otherwise
  std::uint64_t addressSpaceBytes = 0;   // a limit on the run's memory; 0: none
  InjectedFaults faults;
};

// Whether a run can be given a system zone file of the test's making: the
// test process must be able to give it a private view of the file system
// (root on Linux).
bool CanReplaceSystemZone();

// Runs `path` in the current directory with `zone` in place of the system's
// zone file, seen by that run alone. With kUnreadableFile the run is made as
// another user, who owns the current directory and the stamp file in it. Its
// exit code as testos::RunProgram gives it; -1 also when the zone could not
// be put in place.
int RunProgramWithSystemZone(const std::string& path, const SystemZone& zone,
                             const ZoneRunConditions& conditions);

// Whether a run can be given a limit on its address space that it starts
// under and then runs out of (not in a build whose sanitizer runtime reserves
// far more than any such limit).
bool CanLimitAddressSpace();
