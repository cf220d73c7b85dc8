// The fault-injecting table of Clockstamp's system calls.
#include "stamp_fault_calls.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

struct Rule {
  std::uint32_t failAt = 0;     // the call that fails; 0: none
  bool persistent = false;      // and every call after it
  std::uint32_t failUntil = 0;  // with persistent: the last that fails; 0: none
  std::uint32_t error = 0;
  std::uint32_t keepBytes = 0;
};

constexpr auto kKinds = static_cast<std::size_t>(StampCall::kCount);

struct FaultState {
  Rule rules[kKinds];
  std::uint32_t calls[kKinds] = {};
  std::uint32_t fired[kKinds] = {};
  std::uint32_t changes = 0;
  std::uint32_t refuseChangesFrom = 0;  // 0: none refused
  std::uint32_t changeError = 0;
  std::uint32_t changesRefused = 0;
  std::optional<SystemClockReading> clockReading;
  std::optional<std::string> zonePath;
  std::uint32_t pausedMilliseconds = 0;
};

FaultState gState;

const StampSystemCalls& Native() { return NativeStampSystemCalls(); }

// Counts the call; true when a rule makes it fail (its code is then set).
bool Fails(StampCall call, const Rule** rule = nullptr) {
  const auto k = static_cast<std::size_t>(call);
  const std::uint32_t number = ++gState.calls[k];
  const Rule& r = gState.rules[k];
  if (rule != nullptr) *rule = &r;
  const bool fires =
      r.failAt != 0 &&
      (number == r.failAt || (r.persistent && number > r.failAt &&
                              (r.failUntil == 0 || number <= r.failUntil)));
  if (!fires) return false;
  ++gState.fired[k];
  Native().setLastError(r.error);
  return true;
}

// Counts a write or cut; true when the file system refuses it (its code is
// then set).
bool ChangeRefused() {
  ++gState.changes;
  if (gState.refuseChangesFrom == 0 ||
      gState.changes < gState.refuseChangesFrom) {
    return false;
  }
  ++gState.changesRefused;
  Native().setLastError(gState.changeError);
  return true;
}

const char* ZonePath(const char* path) {
  return gState.zonePath ? gState.zonePath->c_str() : path;
}

std::intptr_t OpenFile(const char* name, StampAccess access) {
  if (Fails(StampCall::kOpenFile)) return kNoStampHandle;
  return Native().openFile(name, access);
}

bool DescribeFile(std::intptr_t file, StampFileIdentity* identity) {
  return !Fails(StampCall::kDescribeFile) &&
         Native().describeFile(file, identity);
}

bool LockFile(std::intptr_t file) {
  return !Fails(StampCall::kLockFile) && Native().lockFile(file);
}

bool TakeLease(std::intptr_t file) {
  return !Fails(StampCall::kTakeLease) && Native().takeLease(file);
}

void ReleaseLease(std::intptr_t file) { Native().releaseLease(file); }

// A transfer under a rule: whole, or cut off after keepBytes and failed, with
// the bytes that did move reported, as a system reports a write it stopped.
template <typename Transfer>
bool JudgedTransfer(StampCall call, std::size_t n, std::size_t* moved,
                    Transfer transfer) {
  const Rule* rule = nullptr;
  if (!Fails(call, &rule)) return transfer(n, moved);
  std::size_t done = 0;
  const std::size_t keep = std::min<std::size_t>(rule->keepBytes, n);
  if (keep > 0) static_cast<void>(transfer(keep, &done));
  *moved = done;
  Native().setLastError(rule->error);
  return false;
}

bool ReadAt(std::intptr_t file, std::uint64_t offset, void* buffer,
            std::size_t n, std::size_t* moved) {
  return JudgedTransfer(
      StampCall::kReadAt, n, moved, [&](std::size_t count, std::size_t* done) {
        return Native().readAt(file, offset, buffer, count, done);
      });
}

bool WriteAt(std::intptr_t file, std::uint64_t offset, const void* buffer,
             std::size_t n, std::size_t* moved) {
  if (ChangeRefused()) {
    *moved = 0;
    return false;
  }
  return JudgedTransfer(
      StampCall::kWriteAt, n, moved, [&](std::size_t count, std::size_t* done) {
        return Native().writeAt(file, offset, buffer, count, done);
      });
}

bool FileSize(std::intptr_t file, std::uint64_t* size) {
  return !Fails(StampCall::kFileSize) && Native().fileSize(file, size);
}

bool SetFileSize(std::intptr_t file, std::uint64_t size) {
  if (ChangeRefused()) return false;
  return !Fails(StampCall::kSetFileSize) && Native().setFileSize(file, size);
}

void Close(std::intptr_t file) { Native().close(file); }

bool ReadClock(SystemClockReading* reading) {
  if (Fails(StampCall::kReadClock)) return false;
  if (!Native().readClock(reading)) return false;
  if (gState.clockReading) *reading = *gState.clockReading;
  return true;
}

ZoneFileKind ZoneFileKindOf(const char* path) {
  if (Fails(StampCall::kZoneFileKind)) return ZoneFileKind::kUnknown;
  return Native().zoneFileKind(ZonePath(path));
}

std::intptr_t OpenZoneFile(const char* path) {
  if (Fails(StampCall::kOpenZoneFile)) return kNoStampHandle;
  return Native().openZoneFile(ZonePath(path));
}

void Pause(std::uint32_t milliseconds) {
  gState.pausedMilliseconds += milliseconds;
  Native().pause(milliseconds);
}

std::uint32_t LastError() { return Native().lastError(); }
void SetLastError(std::uint32_t code) { Native().setLastError(code); }

constexpr StampSystemCalls kFaultCalls = {
    .openFile = OpenFile,
    .describeFile = DescribeFile,
    .lockFile = LockFile,
    .takeLease = TakeLease,
    .releaseLease = ReleaseLease,
    .readAt = ReadAt,
    .writeAt = WriteAt,
    .fileSize = FileSize,
    .setFileSize = SetFileSize,
    .close = Close,
    .readClock = ReadClock,
    .zoneFileKind = ZoneFileKindOf,
    .openZoneFile = OpenZoneFile,
    .pause = Pause,
    .lastError = LastError,
    .setLastError = SetLastError,
};

}  // namespace

const char* StampCallName(StampCall call) {
  static constexpr const char* kNames[] = {
      "openfile", "describe", "lock",      "lease",    "readat",   "writeat",
      "filesize", "setsize",  "readclock", "zonekind", "openzone",
  };
  static_assert(std::size(kNames) == kKinds);
  const auto k = static_cast<std::size_t>(call);
  return k < kKinds ? kNames[k] : "?";
}

void StampFaultFailNth(StampCall call, std::uint32_t nth, std::uint32_t error,
                       bool persistent, std::uint32_t keepBytes) {
  const auto k = static_cast<std::size_t>(call);
  gState.calls[k] = 0;
  gState.rules[k] = Rule{.failAt = nth,
                         .persistent = persistent,
                         .error = error,
                         .keepBytes = keepBytes};
}

void StampFaultFailFirst(StampCall call, std::uint32_t count,
                         std::uint32_t error) {
  const auto k = static_cast<std::size_t>(call);
  gState.calls[k] = 0;
  gState.rules[k] = Rule{.failAt = count == 0 ? 0u : 1u,
                         .persistent = true,
                         .failUntil = count,
                         .error = error};
}

void StampFaultRefuseChangesFrom(std::uint32_t nth, std::uint32_t error) {
  gState.changes = 0;
  gState.refuseChangesFrom = nth;
  gState.changeError = error;
}

std::uint32_t StampFaultChangesRefused() { return gState.changesRefused; }

std::uint32_t StampFaultCalls(StampCall call) {
  return gState.calls[static_cast<std::size_t>(call)];
}

std::uint32_t StampFaultsFired(StampCall call) {
  return gState.fired[static_cast<std::size_t>(call)];
}

void StampFaultReplaceClockReading(const SystemClockReading& reading) {
  gState.clockReading = reading;
}

void StampFaultZoneFileAt(const std::string& path) { gState.zonePath = path; }

std::uint32_t StampFaultPausedMilliseconds() {
  return gState.pausedMilliseconds;
}

void StampFaultReset() { gState = FaultState{}; }

void StampFaultTest::SetUp() {
  ScratchDirTest::SetUp();
  StampFaultReset();
  InstallStampSystemCallsForTesting(&kFaultCalls);
}

void StampFaultTest::TearDown() {
  InstallStampSystemCallsForTesting(nullptr);
  StampFaultReset();
  ScratchDirTest::TearDown();
}
