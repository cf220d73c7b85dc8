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

// What became of opening the log. Nothing in the program reads it; the log
// only remembers why it is silent.
enum LogOpenStatus : std::int32_t {
  kLogOpen = 0,
  kLogCreateFailed = 1,
  kLogSizeFailed = 2,
  kLogMarkFailed = 3,
};

struct DiagLog {
  Text16 errorText;    // why opening failed; empty when it opened
  Text16 logFileName;  // "Digitforge-<weekday>.log"
  PlatFile logFile = kInvalidFile;
  std::int32_t openStatus = kLogOpen;
};

// The process's one log, made on first use, so that start-up code in any
// translation unit finds it ready whatever the order of static initialisers.
DiagLog& TheDiagLog();

// Opens the log at start-up, by its path, without changing the working
// directory. Never fails the program: a log that cannot be opened, held,
// emptied safely or started with its mark is closed again and leaves every
// later record silent.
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
