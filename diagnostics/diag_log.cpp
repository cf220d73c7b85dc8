// Opening, writing and closing the diagnostic log.
#include "diagnostics/diag_log.h"

#include <bit>

// Records go to the file as the program holds them: UTF-16 little-endian.
static_assert(std::endian::native == std::endian::little,
              "log records are written in host byte order");

namespace {

// The process's one log.
struct DiagLog {
  Text16 openError;  // why opening failed; empty when it opened
  PlatFile file = kInvalidFile;
  LogOpenStatus openStatus = LogOpenStatus::kOpen;
};

// Made on first use, so that start-up code in any translation unit finds it
// ready whatever the order of static initialisers.
DiagLog& TheLog() {
  static DiagLog log;
  return log;
}

constexpr char16_t kProgramName[] = u"Digitforge";
constexpr char16_t kLogFolderName[] = u"log";
constexpr unsigned char kByteOrderMark[] = {0xFF, 0xFE};

// The folder that holds the program file, with the log folder's name appended;
// empty when the program's path is unknown or longer than the room for it. A
// path that already names a directory is kept whole.
Text16 LogFolderPath() {
  PlatChar programPath[kLogTextRoom] = {};
  if (!PlatGetProgramPath(programPath, kLogTextRoom)) return Text16();
  Text16 folder = programPath;
  if (!PlatIsDirectory(folder.c_str())) {
    const std::size_t cut = folder.find_last_of(PlatPathSeparator());
    if (cut != Text16::npos && cut > 0) folder.resize(cut);
  }
  folder.push_back(PlatPathSeparator());
  folder.append(kLogFolderName);
  return folder;
}

// The log file's path: inside the log folder when that folder exists or can be
// made, else the bare name, which puts the log in the working directory. The
// working directory itself is never changed, so nothing can leave the process
// in the wrong folder for its temporary files.
Text16 LogFilePath(const Text16& name) {
  const Text16 folder = LogFolderPath();
  if (folder.empty()) return name;
  // Fails for a folder that exists, which is fine: whether there is a folder
  // to use is asked next.
  static_cast<void>(PlatCreateDirectory(folder.c_str()));
  if (!PlatIsDirectory(folder.c_str())) return name;
  Text16 path = folder;
  path.push_back(PlatPathSeparator());
  path.append(name);
  return path;
}

// Remembers why the log stays silent. The file, when one was opened, is
// closed after the platform's code has been read.
void RecordOpenFailure(PlatFile file, LogOpenStatus status,
                       std::u16string_view format) {
  TheLog().openStatus = status;
  TheLog().openError =
      FormatText(format, {static_cast<std::int32_t>(PlatLastError())});
  if (file != kInvalidFile) PlatClose(file);
}

void KeepOpen(PlatFile file) {
  TheLog().file = file;
  TheLog().openStatus = LogOpenStatus::kOpen;
}

constexpr char16_t kCreateFailed[] = u"CreateFile failed LastErrorCode=%ld";

// Starts the emptied log with its byte-order mark. Part of a mark (a
// file-size limit of one byte lets FF through) would leave a file that reads
// as neither a log nor nothing, so it is cut off again: a log whose mark did
// not reach it whole is as empty as one that nothing reached.
[[nodiscard]] bool WriteMark(PlatFile file) {
  std::uint32_t written = 0;
  // What counts is whether the whole mark reached the file.
  static_cast<void>(
      PlatWrite(file, kByteOrderMark, sizeof kByteOrderMark, &written));
  if (written == sizeof kByteOrderMark) return true;
  if (written > 0) {
    const std::uint32_t code = PlatLastError();
    // When the cut fails too, nothing more can be done for the file.
    static_cast<void>(PlatSetFileSize(file, 0));
    PlatSetLastError(code);
  }
  return false;
}

// Closes a file without letting the close change the code of the call that
// failed before it.
void CloseKeepingCode(PlatFile file) {
  const std::uint32_t code = PlatLastError();
  PlatClose(file);
  PlatSetLastError(code);
}

// Takes the run's hold of the log. Only another run's hold keeps this run
// silent; on a file system that gives no locks at all (a network share
// without a lock service, a user-space file system that refuses them) the
// log is written without the hold, since there no run could keep another
// out anyway.
[[nodiscard]] bool HoldUnlessHeldElsewhere(PlatFile file) {
  return PlatHoldExclusive(file) || !PlatIsHeldElsewhere(PlatLastError());
}

// For a log its file system will not cut: records written over the old ones
// would leave the rest of the old log behind them, so the file is replaced
// instead. It is closed (which ends our hold), its name deleted, and a new
// file made under the name exclusively, which follows no link planted there
// meanwhile, and held again. The new file, or kInvalidFile with the code of
// the call that failed (the log then stays as the old one was, or is gone).
[[nodiscard]] PlatFile ReplaceUncutLog(PlatFile file, const Text16& path) {
  PlatClose(file);
  if (!PlatDeleteFile(path.c_str())) return kInvalidFile;
  const PlatFile fresh =
      PlatOpenFile(path.c_str(), PlatCreate::kNew, PlatShare::kReadWrite);
  if (fresh == kInvalidFile) return kInvalidFile;
  if (!HoldUnlessHeldElsewhere(fresh)) {
    CloseKeepingCode(fresh);
    return kInvalidFile;
  }
  return fresh;
}

// Opens the day's log for this run and starts it afresh with the byte-order
// mark. The file is opened without being emptied, then held exclusively: a
// run of ours that finds the log held by another run stays silent instead of
// emptying the file under it; readers are never kept out. Only a regular file
// with no other name is emptied, so a link planted under the log's name cannot
// make the run destroy someone else's file. A log that cannot be started
// whole, mark first, is closed and the run stays silent.
void CreateLogFile(const Text16& path) {
  PlatFile file = PlatOpenFile(path.c_str(), PlatCreate::kOpenAlways,
                               PlatShare::kReadWrite);
  if (file == kInvalidFile) {
    RecordOpenFailure(file, LogOpenStatus::kCreateFailed, kCreateFailed);
    return;
  }
  if (!HoldUnlessHeldElsewhere(file) || !PlatIsSoleRegularFile(file)) {
    RecordOpenFailure(file, LogOpenStatus::kCreateFailed, kCreateFailed);
    return;
  }
  if (!PlatSetFileSize(file, 0)) {
    file = ReplaceUncutLog(file, path);
    if (file == kInvalidFile) {
      RecordOpenFailure(file, LogOpenStatus::kCreateFailed, kCreateFailed);
      return;
    }
  }
  std::uint64_t size;
  if (!PlatFileSize(file, &size)) {
    RecordOpenFailure(file, LogOpenStatus::kSizeFailed,
                      u"GetFileSize failed LastErrorCode=%ld");
    return;
  }
  if (size > 0) {  // written meanwhile by a writer that takes no hold
    // Records go after what is there; one that cannot seek writes where it
    // stands, which is no reason to keep the log silent.
    static_cast<void>(PlatSeekToEnd(file));
    KeepOpen(file);
    return;
  }
  if (!WriteMark(file)) {
    RecordOpenFailure(file, LogOpenStatus::kMarkFailed,
                      u"WriteFile failed LastErrorCode=%ld");
    return;
  }
  KeepOpen(file);
}

}  // namespace

// The log is named after the weekday; a clock that cannot tell it leaves no
// name to open, so the run is silent as when the log cannot be opened.
void OpenDiagLog() {
  CloseDiagLog();
  TheLog().openError.clear();
  PlatLocalTime now{};
  if (!PlatGetLocalTime(&now)) {
    RecordOpenFailure(kInvalidFile, LogOpenStatus::kNotNamed,
                      u"GetLocalTime failed LastErrorCode=%ld");
    return;
  }
  const Text16 name =
      FormatText(u"%s-%d.log", {kProgramName, std::int32_t{now.dayOfWeek}});
  CreateLogFile(LogFilePath(name));
}

// A silent log is never written: no call is made on the invalid handle.
void WriteLogRecord(std::u16string_view message, std::uint32_t comCode,
                    std::uint32_t externalCode) {
  const PlatFile file = TheLog().file;
  if (file == kInvalidFile) return;
  const Text16 record = FormatText(
      kLogRecordFormat, {comCode, std::uint32_t{0}, externalCode, message});
  std::uint32_t written = 0;
  const auto bytes =
      static_cast<std::uint32_t>((record.size() + 1) * sizeof(char16_t));
  if (PlatWrite(file, record.c_str(), bytes, &written) && written == bytes) {
    return;
  }
  // The record is lost. Its first bytes would make every later record read
  // as part of it, so the log goes back to the end of the last whole record.
  std::uint64_t size = 0;
  // When the cut fails too, nothing more can be done for the log.
  if (written > 0 && PlatFileSize(file, &size) && size >= written) {
    static_cast<void>(PlatSetFileSize(file, size - written));
    static_cast<void>(PlatSeekToEnd(file));
  }
}

void CloseDiagLog() {
  if (TheLog().file != kInvalidFile) PlatClose(TheLog().file);
  TheLog().file = kInvalidFile;
}

LogOpenStatus DiagLogOpenStatus() { return TheLog().openStatus; }

const Text16& DiagLogOpenError() { return TheLog().openError; }

PlatFile DiagLogFile() { return TheLog().file; }
