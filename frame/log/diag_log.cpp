// Opening, writing and closing the diagnostic log.
#include "frame/log/diag_log.h"

#include <bit>

// Records go to the file as the program holds them: UTF-16 little-endian.
static_assert(std::endian::native == std::endian::little,
              "log records are written in host byte order");

DiagLog& TheDiagLog() {
  static DiagLog log;
  return log;
}

namespace {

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

void RecordOpenFailure(std::int32_t status, std::u16string_view format) {
  TheDiagLog().openStatus = status;
  TheDiagLog().errorText =
      FormatText(format, {static_cast<std::int32_t>(PlatLastError())});
}

// Creates (or empties) the log file in the current directory and writes the
// byte-order mark into an empty file.
void CreateLogFile() {
  TheDiagLog().logFile =
      PlatOpenFile(TheDiagLog().logFileName.c_str(), PlatCreate::kAlways,
                   PlatShare::kReadWrite);
  if (TheDiagLog().logFile == kInvalidFile) {
    RecordOpenFailure(kLogCreateFailed, u"CreateFile failed LastErrorCode=%ld");
    return;
  }
  std::uint64_t size;
  if (!PlatFileSize(TheDiagLog().logFile, &size)) {
    RecordOpenFailure(kLogSizeFailed, u"GetFileSize failed LastErrorCode=%ld");
    return;
  }
  if (size > 0) {
    PlatSeekToEnd(TheDiagLog().logFile);
    TheDiagLog().openStatus = kLogOpen;
    return;
  }
  std::uint32_t written = 0;
  PlatWrite(TheDiagLog().logFile, kByteOrderMark, sizeof kByteOrderMark,
            &written);
  if (written < sizeof kByteOrderMark) {
    RecordOpenFailure(kLogMarkFailed, u"WriteFile failed LastErrorCode=%ld");
    return;
  }
  TheDiagLog().openStatus = kLogOpen;
}

}  // namespace

void OpenDiagLog() {
  PlatLocalTime now{};
  PlatGetLocalTime(&now);
  TheDiagLog().errorText.clear();
  TheDiagLog().logFileName =
      FormatText(u"%s-%d.log", {kProgramName, std::int32_t{now.dayOfWeek}});

  PlatChar startDirectory[kLogTextRoom] = {};
  const bool haveStart = PlatGetCurrentDirectory(startDirectory, kLogTextRoom);

  // When the folder cannot be made or entered, the log goes to the starting
  // directory.
  const Text16 folder = LogFolderPath();
  if (!folder.empty()) {
    PlatCreateDirectory(folder.c_str());  // an existing folder is fine
    PlatSetCurrentDirectory(folder.c_str());
  }
  CreateLogFile();
  // Temporary digit files are made relative to the directory current at start.
  if (haveStart) PlatSetCurrentDirectory(startDirectory);
}

void WriteLogRecord(std::u16string_view message, std::uint32_t comCode,
                    std::uint32_t externalCode) {
  const Text16 record = FormatText(
      kLogRecordFormat, {comCode, std::uint32_t{0}, externalCode, message});
  std::uint32_t written;
  const auto bytes =
      static_cast<std::uint32_t>((record.size() + 1) * sizeof(char16_t));
  PlatWrite(TheDiagLog().logFile, record.c_str(), bytes, &written);
}

void CloseDiagLog() {
  if (TheDiagLog().logFile != kInvalidFile) PlatClose(TheDiagLog().logFile);
  TheDiagLog().logFile = kInvalidFile;
}
