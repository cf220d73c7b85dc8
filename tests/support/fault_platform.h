// A fault-injecting platform for tests: it forwards every call to the real
// backend and can make the Nth call of any kind fail with a chosen error code,
// make a read or write short, and fix the local time, the clock and the
// program's path. The test programs install it once at start
// (support/test_main.cpp); each test starts with no rule armed.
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
  kSetCurrentDirectory,
  kGetCurrentDirectory,
  kGetProgramPath,
  kLocalAlloc,
  kHeapAlloc,
  kCount,
};

// Makes the nth call of the kind (counted from now, 1-based) fail with error;
// with persistent, every call from the nth on fails.
void FaultFailNth(FaultCall call, std::uint32_t nth, std::uint32_t error,
                  bool persistent = false);
// Makes the nth transfer of the kind move only keepBytes bytes and report
// success, leaving error as the last-error code (a short transfer).
void FaultShortNth(FaultCall call, std::uint32_t nth, std::uint32_t keepBytes,
                   std::uint32_t error = 0);
// Calls of the kind seen since the last reset, and faults fired.
std::uint32_t FaultCalls(FaultCall call);
std::uint32_t FaultsFired();
// Disarms every rule and clears every count and fixed value.
void FaultReset();

void FaultFixLocalTime(const PlatLocalTime& time);
void FaultFixCalendarSeconds(std::int64_t seconds);
// The program's path as the platform reports it (UTF-8 here for convenience).
void FaultFixProgramPath(const std::string& path);

// Calls hook with the file before every flush passes to the backend, so a
// test can look at a file at the moment the program flushes it.
void FaultOnFlush(void (*hook)(PlatFile file));

// Installs the decorator over the native backend (idempotent).
void FaultPlatformInstall();
