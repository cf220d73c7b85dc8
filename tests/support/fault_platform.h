// A fault-injecting platform for tests: it forwards every call to the real
// backend and can make the Nth call of any kind fail with a chosen error code,
// make a read or write short or cut it off part-way by an interruption, and
// fix the local time (or make it fail), the clock and the program's path. The
// test programs install it once at start (support/test_main.cpp); each test
// starts with no rule armed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

enum class FaultCall : std::uint8_t {
  kOpenFile,
  kReadAt,
  kWriteAt,
  kWrite,
  kSeekToEnd,
  kFileSize,
  kFlush,
  kSetFileSize,
  kHoldExclusive,
  kIsSoleRegularFile,
  kDeleteFile,
  kCopyFileData,
  kCreateDirectory,
  kGetProgramPath,
  kLocalAlloc,
  kHeapAlloc,
  // The steps inside a copy (kCopyFileData) that the decorator passed on:
  // its reads of the source, its writes to the destination and its closing
  // cut of the destination, counted apart from the program's own reads,
  // writes and cuts. A fault of the copy call itself fails it before its
  // first byte; these fail it part-way.
  kCopyReadAt,
  kCopyWriteAt,
  kCopySetFileSize,
  kCount,
};

// Makes the nth call of the kind (counted from now, 1-based) fail with error;
// with persistent, every call from the nth on fails.
void FaultFailNth(FaultCall call, std::uint32_t nth, std::uint32_t error,
                  bool persistent = false);
// Makes the nth transfer of the kind move only keepBytes bytes (fewer than
// asked in any case) and report success, leaving error as the last-error code
// (a short transfer).
void FaultShortNth(FaultCall call, std::uint32_t nth, std::uint32_t keepBytes,
                   std::uint32_t error = 0);
// Makes the nth call of the kind (with persistent, every call from the nth on)
// behave as a call that a signal interrupted and that the system did not
// restart: a transfer moves keepBytes bytes (fewer when fewer were asked),
// then fails with error; any other kind fails with error.
void FaultInterruptNth(FaultCall call, std::uint32_t nth,
                       std::uint32_t keepBytes, std::uint32_t error,
                       bool persistent = false);
// Calls of the kind seen since the last reset, and faults fired (in all, and
// of the kind).
std::uint32_t FaultCalls(FaultCall call);
std::uint32_t FaultsFired();
std::uint32_t FaultsFired(FaultCall call);
// Files made by a creation that must make a new one (PlatCreate::kNew: the
// temporary digit files) since the last reset.
std::uint32_t FaultNewFilesMade();
// A short name of the kind, for messages ("openfile", "readat", ...).
const char* FaultCallName(FaultCall call);
// Disarms every rule and clears every count and fixed value.
void FaultReset();

void FaultFixLocalTime(const PlatLocalTime& time);
// Makes every local-time call fail with error, as a clock the system cannot
// read or a time its calendar cannot hold, until the next reset.
void FaultFailLocalTime(std::uint32_t error);
void FaultFixCalendarSeconds(std::int64_t seconds);
// The program's path as the platform reports it (UTF-8 here for convenience).
void FaultFixProgramPath(const std::string& path);

// Calls hook with the file before every flush passes to the backend, so a
// test can look at a file at the moment the program flushes it.
void FaultOnFlush(void (*hook)(PlatFile file));
// The whole content of an open file, read through the backend (for a flush
// hook); empty when it cannot be read.
std::string ContentOfOpenFile(PlatFile file);
// Calls hook each time a rule makes a call fail, before the failure reaches
// the program; file is the call's open file, or kInvalidFile for a call that
// takes a name or none. FaultReset removes it.
void FaultOnFire(void (*hook)(FaultCall call, PlatFile file));

// Installs the decorator over the native backend (idempotent).
void FaultPlatformInstall();
