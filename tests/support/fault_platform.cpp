// The fault-injecting decorator over the native platform backend.
#include "tests/support/fault_platform.h"

#include <cstring>
#include <iterator>
#include <optional>

#include "tests/support/fault_rule.h"

namespace {

using Rule = FaultRule;

// Holds what the decorator remembers between calls. Rules, call counts and per-kind fired counts
// are arrays indexed by the FaultCall value, so kCount has to stay the last enumerator. The
// forwarding functions reach the rules through Judge, the FaultFailNth family replaces them
// through Arm, and FaultReset assigns a fresh object, so each default here is also the state a
// reset returns to.
struct FaultState {
  Rule rules[static_cast<int>(FaultCall::kCount)];
  std::uint32_t calls[static_cast<int>(FaultCall::kCount)] = {};
  std::uint32_t fired = 0;
  std::uint32_t firedOfKind[static_cast<int>(FaultCall::kCount)] = {};
  std::uint32_t newFilesMade = 0;
  bool insideCopy = false;  // a copy passed on is making its own calls
  std::optional<PlatLocalTime> localTime;
  std::optional<std::uint32_t> localTimeError;
  std::optional<std::int64_t> calendarSeconds;
  std::optional<std::u16string> programPath;
  void (*onFlush)(PlatFile file) = nullptr;
  void (*onFire)(FaultCall call, PlatFile file) = nullptr;
};

// constinit makes the compiler reject any initializer that would have to run at startup, so the
// state is ready before any dynamic initialization.
constinit FaultState gState;

// Forwarding goes to the native table directly, not to the installed one, which would lead
// straight back into these functions.
const PlatformCalls& Native() { return PlatformNative(); }

// What the current call of the kind should do.
enum class Verdict { kPass, kFail, kShort, kInterrupted };

// file: the call's open file, or kInvalidFile. noBytes: a transfer of no
// bytes, which a short rule cannot make short, so it passes and fires not.
Verdict Judge(FaultCall call, PlatFile file, Rule** rule,
              bool noBytes = false) {
  const int k = static_cast<int>(call);
  // Counted before the rule is consulted, so numbers start at 1 and calls that pass count as well.
  const std::uint32_t number = ++gState.calls[k];
  Rule& r = gState.rules[k];
  *rule = &r;
  if (!r.Fires(number)) return Verdict::kPass;
  // The call keeps its number, but no fired count goes up and no hook runs.
  if (r.shortTransfer && noBytes) return Verdict::kPass;
  ++gState.fired;
  ++gState.firedOfKind[k];
  // The counts are already raised, so a hook that asks FaultsFired sees this fault included. The
  // callers set the error code only after Judge returns, so platform calls made by the hook cannot
  // replace it.
  if (gState.onFire != nullptr) gState.onFire(call, file);
  if (r.shortTransfer) return Verdict::kShort;
  return r.interrupted ? Verdict::kInterrupted : Verdict::kFail;
}

// Judges a call that can only succeed or fail; on a failure sets the error.
bool Fails(FaultCall call, PlatFile file = kInvalidFile) {
  Rule* rule;
  // Any verdict but kPass is a plain failure here, so an interruption rule on a flush or an open
  // just fails it and its keepBytes plays no part.
  if (Judge(call, file, &rule) == Verdict::kPass) return false;
  Native().setLastError(rule->error);
  return true;
}

PlatFile FaultOpenFile(const PlatChar* name, PlatCreate how, PlatShare share) {
  // A fired rule returns before the native open, so no file is made and there is no handle to
  // close.
  if (Fails(FaultCall::kOpenFile)) return kInvalidFile;
  const PlatFile file = Native().openFile(name, how, share);
  if (how == PlatCreate::kNew && file != kInvalidFile) ++gState.newFilesMade;
  return file;
}

// A transfer under a rule: failed, short (keepBytes at most) or whole.
template <typename Transfer>
bool JudgedTransfer(FaultCall call, PlatFile file, std::uint32_t n,
                    std::uint32_t* moved, Transfer transfer) {
  Rule* rule;
  switch (Judge(call, file, &rule, n == 0)) {
    case Verdict::kPass:
      return transfer(n, moved);
    case Verdict::kFail:
      *moved = 0;
      Native().setLastError(rule->error);
      return false;
    case Verdict::kShort: {
      // Short means short: at least one byte of those asked stays unmoved.
      const std::uint32_t most = n > 0 ? n - 1 : 0;
      // With keepBytes 40, a request for 100 bytes moves 40, one for 30 moves 29, and one for 1
      // moves 0.
      const std::uint32_t keep =
          rule->keepBytes < most ? rule->keepBytes : most;
      const bool ok = transfer(keep, moved);
      // Set after the transfer, because the native call may change the last error itself. The
      // result is still the transfer's own.
      Native().setLastError(rule->error);
      return ok;
    }
    // Unlike a short transfer, this may move everything: with keepBytes 50 and 30 bytes asked, all
    // 30 move and the call still reports failure.
    case Verdict::kInterrupted: {
      // The bytes before the interruption did move; the call still fails.
      const std::uint32_t keep = rule->keepBytes < n ? rule->keepBytes : n;
      // Stays 0 when keep is 0, since the backend is then not called at all.
      std::uint32_t done = 0;
      if (keep > 0) transfer(keep, &done);
      *moved = done;
      Native().setLastError(rule->error);
      return false;
    }
  }
  // Reached only if the verdict is none of the enumerators, as every case above returns.
  return false;
}

// A call the copy makes is judged as the copy's step, not as the program's
// own call of that kind.
FaultCall Kind(FaultCall own, FaultCall insideCopy) {
  return gState.insideCopy ? insideCopy : own;
}

bool FaultReadAt(PlatFile file, std::uint64_t offset, void* buffer,
                 std::uint32_t n, std::uint32_t* moved) {
  // The count comes from the verdict and may be below n, while offset and buffer stay the same, so
  // a cut transfer moves the leading bytes.
  return JudgedTransfer(
      Kind(FaultCall::kReadAt, FaultCall::kCopyReadAt), file, n, moved,
      [&](std::uint32_t count, std::uint32_t* done) {
        return Native().readAt(file, offset, buffer, count, done);
      });
}

bool FaultWriteAt(PlatFile file, std::uint64_t offset, const void* buffer,
                  std::uint32_t n, std::uint32_t* moved) {
  return JudgedTransfer(
      Kind(FaultCall::kWriteAt, FaultCall::kCopyWriteAt), file, n, moved,
      [&](std::uint32_t count, std::uint32_t* done) {
        return Native().writeAt(file, offset, buffer, count, done);
      });
}

bool FaultWrite(PlatFile file, const void* buffer, std::uint32_t n,
                std::uint32_t* moved) {
  // There is no copy variant of this kind, so it counts as kWrite even while a copy runs.
  return JudgedTransfer(FaultCall::kWrite, file, n, moved,
                        [&](std::uint32_t count, std::uint32_t* done) {
                          return Native().write(file, buffer, count, done);
                        });
}

bool FaultSeekToEnd(PlatFile file) {
  // The && skips the native call when a rule fires, so the file position is left as it was. The
  // other yes-or-no calls below are built the same way.
  return !Fails(FaultCall::kSeekToEnd, file) && Native().seekToEnd(file);
}

// The copy's size query is not judged: failing it fails the copy before its
// first byte, as a fault of the copy call does.
bool FaultFileSize(PlatFile file, std::uint64_t* size) {
  if (gState.insideCopy) return Native().fileSize(file, size);
  return !Fails(FaultCall::kFileSize, file) && Native().fileSize(file, size);
}

bool FaultFlush(PlatFile file) {
  // Runs before the flush is judged, so it sees flushes that are about to fail too, and a rule it
  // arms with nth 1 hits this very flush.
  if (gState.onFlush != nullptr) gState.onFlush(file);
  return !Fails(FaultCall::kFlush, file) && Native().flush(file);
}

bool FaultSetFileSize(PlatFile file, std::uint64_t size) {
  return !Fails(Kind(FaultCall::kSetFileSize, FaultCall::kCopySetFileSize),
                file) &&
         Native().setFileSize(file, size);
}

bool FaultHoldExclusive(PlatFile file) {
  return !Fails(FaultCall::kHoldExclusive, file) &&
         Native().holdExclusive(file);
}

bool FaultIsSoleRegularFile(PlatFile file) {
  return !Fails(FaultCall::kIsSoleRegularFile, file) &&
         Native().isSoleRegularFile(file);
}

// Closing has no FaultCall kind, so it is neither counted nor failed, and clean-up after an
// injected fault still reaches the backend.
void FaultClose(PlatFile file) { Native().close(file); }

bool FaultDeleteFile(const PlatChar* name) {
  return !Fails(FaultCall::kDeleteFile) && Native().deleteFile(name);
}

// The backend's copy makes its reads, writes and cut through the installed
// table, so they come back here while it runs, as the copy's own steps.
bool FaultCopyFileData(PlatFile source, PlatFile destination) {
  if (Fails(FaultCall::kCopyFileData, destination)) return false;
  // Set only around the native copy and cleared whether it succeeds or not; if it stayed set, the
  // program's later reads and writes would be counted as copy steps.
  gState.insideCopy = true;
  const bool copied = Native().copyFileData(source, destination);
  gState.insideCopy = false;
  return copied;
}

bool FaultCreateDirectory(const PlatChar* name) {
  return !Fails(FaultCall::kCreateDirectory) && Native().createDirectory(name);
}

bool FaultGetProgramPath(PlatChar* buffer, std::uint32_t capacity) {
  // An armed rule wins over a fixed path.
  if (Fails(FaultCall::kGetProgramPath)) return false;
  if (!gState.programPath) return Native().getProgramPath(buffer, capacity);
  const std::u16string& path = *gState.programPath;
  // The extra unit is the terminator: a path of 10 units needs a capacity of at least 11.
  if (path.size() + 1 > capacity) return false;
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(PlatChar));
  return true;
}

bool FaultIsDirectory(const PlatChar* name) {
  return Native().isDirectory(name);
}

bool FaultLocalTime(PlatLocalTime* out) {
  // Checked first, so a failure set by FaultFailLocalTime outweighs a fixed time, whichever was
  // set first.
  if (gState.localTimeError) {
    Native().setLastError(*gState.localTimeError);
    return false;
  }
  if (gState.localTime) {
    *out = *gState.localTime;
    return true;
  }
  return Native().localTime(out);
}

std::int64_t FaultCalendarSeconds() {
  // Tests whether a value is present, not what it is, so a fixed time of 0 is honoured.
  return gState.calendarSeconds ? *gState.calendarSeconds
                                : Native().calendarSeconds();
}

void* FaultLocalAlloc(std::size_t bytes, bool zeroed) {
  if (Fails(FaultCall::kLocalAlloc)) return nullptr;
  return Native().localAlloc(bytes, zeroed);
}

void FaultLocalFree(void* block) { Native().localFree(block); }

void* FaultHeapAlloc(std::size_t bytes) {
  if (Fails(FaultCall::kHeapAlloc)) return nullptr;
  return Native().heapAlloc(bytes);
}

void FaultHeapFree(void* block) { Native().heapFree(block); }

// Injected codes are stored through the backend's own setLastError, so this plain forward returns
// them like real ones.
std::uint32_t FaultLastError() { return Native().lastError(); }
void FaultSetLastError(std::uint32_t code) { Native().setLastError(code); }
bool FaultIsNameExists(std::uint32_t code) {
  return Native().isNameExists(code);
}
bool FaultIsHeldElsewhere(std::uint32_t code) {
  return Native().isHeldElsewhere(code);
}

// Designated initializers must follow the member order of PlatformCalls. The table has static
// storage, so the pointer given to PlatformInstall stays valid for the whole run.
constexpr PlatformCalls kFaultCalls = {
    .openFile = FaultOpenFile,
    .readAt = FaultReadAt,
    .writeAt = FaultWriteAt,
    .write = FaultWrite,
    .seekToEnd = FaultSeekToEnd,
    .fileSize = FaultFileSize,
    .flush = FaultFlush,
    .setFileSize = FaultSetFileSize,
    .holdExclusive = FaultHoldExclusive,
    .isSoleRegularFile = FaultIsSoleRegularFile,
    .close = FaultClose,
    .deleteFile = FaultDeleteFile,
    .copyFileData = FaultCopyFileData,
    .createDirectory = FaultCreateDirectory,
    .getProgramPath = FaultGetProgramPath,
    .isDirectory = FaultIsDirectory,
    .localTime = FaultLocalTime,
    .calendarSeconds = FaultCalendarSeconds,
    .localAlloc = FaultLocalAlloc,
    .localFree = FaultLocalFree,
    .heapAlloc = FaultHeapAlloc,
    .heapFree = FaultHeapFree,
    .lastError = FaultLastError,
    .setLastError = FaultSetLastError,
    .isNameExists = FaultIsNameExists,
    .isHeldElsewhere = FaultIsHeldElsewhere,
};

Rule& RuleFor(FaultCall call) { return gState.rules[static_cast<int>(call)]; }

// Arms counting from now for the kind.
void Arm(FaultCall call, const Rule& rule) {
  // Makes nth relative to the arming: after 5 reads, a rule with nth 2 is aimed at the seventh
  // read overall. The fired counts are kept.
  gState.calls[static_cast<int>(call)] = 0;
  // A kind holds one rule at a time, so arming again replaces the earlier one.
  RuleFor(call) = rule;
}

}  // namespace

void FaultFailNth(FaultCall call, std::uint32_t nth, std::uint32_t error,
                  bool persistent) {
  Arm(call, Rule{.failAt = nth, .persistent = persistent, .error = error});
}

void FaultShortNth(FaultCall call, std::uint32_t nth, std::uint32_t keepBytes,
                   std::uint32_t error) {
  Arm(call, Rule{.failAt = nth,
                 .shortTransfer = true,
                 .keepBytes = keepBytes,
                 .error = error});
}

std::uint32_t FaultCalls(FaultCall call) {
  // Arming a rule for the kind sets this back to 0, just as a reset does.
  return gState.calls[static_cast<int>(call)];
}

void FaultInterruptNth(FaultCall call, std::uint32_t nth,
                       std::uint32_t keepBytes, std::uint32_t error,
                       bool persistent) {
  Arm(call, Rule{.failAt = nth,
                 .persistent = persistent,
                 .interrupted = true,
                 .keepBytes = keepBytes,
                 .error = error});
}

std::uint32_t FaultsFired() { return gState.fired; }

std::uint32_t FaultNewFilesMade() { return gState.newFilesMade; }

std::uint32_t FaultsFired(FaultCall call) {
  return gState.firedOfKind[static_cast<int>(call)];
}

const char* FaultCallName(FaultCall call) {
  // Must follow the order of FaultCall. The assertion below checks only the number of names, so
  // two swapped entries would compile and mislabel messages.
  static constexpr const char* kNames[] = {
      "openfile",  "readat",   "writeat",     "write",       "seek",
      "filesize",  "flush",    "setfilesize", "hold",        "issole",
      "delete",    "copy",     "mkdir",       "programpath", "localalloc",
      "heapalloc", "copyread", "copywrite",   "copycut",
  };
  static_assert(std::size(kNames) ==
                static_cast<std::size_t>(FaultCall::kCount));
  const auto k = static_cast<std::size_t>(call);
  // kCount itself, or a value beyond it, gives "?" and does not read past the array.
  return k < std::size(kNames) ? kNames[k] : "?";
}

std::string ContentOfOpenFile(PlatFile file) {
  std::uint64_t size = 0;
  // Goes straight to the backend, so looking at a file from a hook adds no counts and sets off no
  // rule.
  if (!Native().fileSize(file, &size)) return {};
  std::string bytes(size, '\0');
  std::uint32_t moved = 0;
  Native().readAt(file, 0, bytes.data(), static_cast<std::uint32_t>(size),
                  &moved);
  // Drops the zero filler beyond the bytes that were actually read.
  bytes.resize(moved);
  return bytes;
}

// Also removes both hooks, so a test that needs one has to set it again after a reset.
void FaultReset() { gState = FaultState{}; }

void FaultFixLocalTime(const PlatLocalTime& time) { gState.localTime = time; }

void FaultFailLocalTime(std::uint32_t error) { gState.localTimeError = error; }

void FaultFixCalendarSeconds(std::int64_t seconds) {
  gState.calendarSeconds = seconds;
}

void FaultFixProgramPath(const std::string& path) {
  gState.programPath = std::u16string(path.begin(), path.end());
}

// A null pointer removes the hook.
void FaultOnFlush(void (*hook)(PlatFile file)) { gState.onFlush = hook; }

void FaultOnFire(void (*hook)(FaultCall call, PlatFile file)) {
  gState.onFire = hook;
}

// Installing again only hands over the same table; the decorator never wraps itself, because it
// finds the backend through PlatformNative.
void FaultPlatformInstall() { PlatformInstall(&kFaultCalls); }
