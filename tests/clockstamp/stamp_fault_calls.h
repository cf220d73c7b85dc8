// A fault-injecting table of Clockstamp's system calls for the tests: it
// forwards every call to the backend's own table and can make the nth call of
// any kind fail with a chosen code (once, or from then on), cut a transfer off
// part-way, report a chosen local time in place of the system's, and show the
// zone-file calls a file of the test's making in place of the system's zone
// file. StampFaultTest installs it for one test and takes it away after.
#pragma once

#include <cstdint>
#include <string>

#include "clockstamp/platform/system_calls.h"
#include "stamp_test_support.h"

enum class StampCall : std::uint8_t {
  kOpenFile,
  kDescribeFile,
  kLockFile,
  kTakeLease,
  kReadAt,
  kWriteAt,
  kFileSize,
  kSetFileSize,
  kReadClock,
  kZoneFileKind,
  kOpenZoneFile,
  kCount,
};

// A short name of the kind, for messages ("openfile", "readat", ...).
const char* StampCallName(StampCall call);

// Makes the nth call of the kind (counted from now, 1-based) fail with
// `error`; with `persistent`, every call from the nth on. A transfer that
// fails so first moves `keepBytes` of its bytes (fewer when fewer were asked)
// and reports them moved, as a system reports a write it stopped part-way.
void StampFaultFailNth(StampCall call, std::uint32_t nth, std::uint32_t error,
                       bool persistent = false, std::uint32_t keepBytes = 0);
// Makes the first `count` calls of the kind (counted from now) fail with
// `error`, and the calls after them pass.
void StampFaultFailFirst(StampCall call, std::uint32_t count,
                         std::uint32_t error);
// Makes the system refuse every change of a file from the nth (writes and
// cuts counted together, from now) on with `error`, as a file system that
// turns read-only between two of them does.
void StampFaultRefuseChangesFrom(std::uint32_t nth, std::uint32_t error);
// Changes refused so.
std::uint32_t StampFaultChangesRefused();
// Calls of the kind since the last reset, and faults fired of the kind.
std::uint32_t StampFaultCalls(StampCall call);
std::uint32_t StampFaultsFired(StampCall call);

// Makes readClock report `reading` (after the backend's own call, which still
// runs), as the C library reports a zone it did or did not load.
void StampFaultReplaceClockReading(const SystemClockReading& reading);
// Makes the zone-file calls look at `path` instead of the name they get.
void StampFaultZoneFileAt(const std::string& path);
// The milliseconds of every pause asked for since the last reset.
std::uint32_t StampFaultPausedMilliseconds();

// Disarms every rule and clears every count and replacement.
void StampFaultReset();

// A scratch-directory test with the fault-injecting table installed; every
// rule is disarmed and the backend's table back in place after it.
class StampFaultTest : public ScratchDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};
