// The diagnostic log: Digitforge's only report besides its exit code.
//
// A UTF-16LE file "Digitforge-<weekday>.log" in the folder "log" beside the
// program (in the working directory when that folder cannot be had), made
// anew at every start. It begins with the byte-order mark FF FE and holds
// records, each its text followed by one NUL unit. Every record has the same
// shape: three codes and a message (see kLogRecordFormat).
//
// A run holds its log exclusively from opening to shutdown; others may read it
// meanwhile. A run that finds the log held by another stays silent.
#pragma once

#include <cstdint>
#include <string_view>

#include "diagnostics/log_messages.h"
#include "diagnostics/text16.h"
#include "platform/platform.h"

// Room of the log's fixed text fields, in UTF-16 units with the terminator.
inline constexpr std::uint32_t kLogTextRoom = 500;

inline constexpr char16_t kLogRecordFormat[] =
    u"Com info code:0x%lX,Api info code:0x%lX,External info code:0x%lX,"
    u"External information:\r\n%s\r\n\r\n";

// What became of opening the log. Nothing in the program acts on it: a log
// that did not open only leaves the run silent. Tests ask for it.
enum class LogOpenStatus : std::uint8_t {
  kOpen,
  kNotNamed,      // the local time for the weekday in its name was not told
  kCreateFailed,  // not opened, held, judged a sole regular file or emptied
  kSizeFailed,    // its size after emptying was not told
  kMarkFailed,    // its byte-order mark did not reach it whole
};

// Opens the log at start-up, by its path, without changing the working
// directory; a log this process still has open is closed first. Never fails
// the program: a log that cannot be named, opened, held, emptied safely or
// started with its mark is closed again, keeps none of its mark, and leaves
// every later record silent.
void OpenDiagLog();
// Appends one record. A record that cannot be written whole is lost without
// notice and leaves none of its bytes in the log.
void WriteLogRecord(std::u16string_view message, std::uint32_t comCode,
                    std::uint32_t externalCode);
// Appends one of the program's own messages (log_messages.h).
inline void WriteLogRecord(const LogMessage& message,
                           std::uint32_t comCode = 0) {
  WriteLogRecord(message.text, comCode, message.externalCode);
}
void CloseDiagLog();

// The log's state, for whoever must look at it (tests, fault sweeps); only
// the functions above change it.
[[nodiscard]] LogOpenStatus DiagLogOpenStatus();
// Why the last opening failed ("CreateFile failed LastErrorCode=13"); empty
// when it opened.
[[nodiscard]] const Text16& DiagLogOpenError();
// The open log, or kInvalidFile while the run is silent.
[[nodiscard]] PlatFile DiagLogFile();
