// The per-system primitives below the platform calls, internal to platform/.
// (Names that windows.h takes as macros, such as DeleteFile, are avoided.)
//
// Each backend (posix/, windows/) defines these with its own system calls and
// nothing more; platform.cpp builds the calls of platform.h on them once for
// every system: whole transfers out of single ones, the copy between open
// files, the check for a sole regular file and the emptying of a file opened
// with PlatCreate::kAlways (the copy and the emptying make their transfers,
// checks and cuts through the installed table, not these primitives). A
// primitive that fails leaves the system's last-error code as the system set
// it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platsys {

// Opens or creates a file; `how` is never PlatCreate::kAlways (the common code
// opens such a file as kOpenAlways and empties it itself). A file that may be
// created is never reached through a symbolic link or other reparse point at
// the final component of its name: the open fails instead.
PlatFile OpenFile(const PlatChar* name, PlatCreate how, PlatShare share);

// One transfer as the system makes it: it may move fewer than n bytes. A read
// that moves nothing (*moved == 0) and succeeds has met the end of the file.
// A call that a signal interrupted before it moved anything is made again.
bool ReadOnceAt(PlatFile file, std::uint64_t offset, void* buffer,
                std::uint32_t n, std::uint32_t* moved);
bool WriteOnceAt(PlatFile file, std::uint64_t offset, const void* buffer,
                 std::uint32_t n, std::uint32_t* moved);
bool WriteOnce(PlatFile file, const void* buffer, std::uint32_t n,
               std::uint32_t* moved);

// What the open file itself is, as its handle tells it (never its name).
struct OpenFileFacts {
  bool plainFile;       // a regular file: no directory, device, pipe or link
  std::uint64_t names;  // how many names (hard links) lead to it
};
bool DescribeOpenFile(PlatFile file, OpenFileFacts* facts);

bool SeekToEnd(PlatFile file);
bool FileSize(PlatFile file, std::uint64_t* size);
bool Flush(PlatFile file);
bool SetFileSize(PlatFile file, std::uint64_t size);
bool HoldExclusive(PlatFile file);
void Close(PlatFile file);
bool RemoveFile(const PlatChar* name);
bool MakeDirectory(const PlatChar* name);
bool GetProgramPath(PlatChar* buffer, std::uint32_t capacity);
bool IsDirectory(const PlatChar* name);
bool LocalTime(PlatLocalTime* out);
std::int64_t CalendarSeconds();
void* LocalAlloc(std::size_t bytes, bool zeroed);
void LocalFree(void* block);
void* HeapAlloc(std::size_t bytes);
void HeapFree(void* block);
std::uint32_t LastError();
void SetLastError(std::uint32_t code);
bool IsNameExists(std::uint32_t code);
bool IsHeldElsewhere(std::uint32_t code);

// The system's codes for the failures the common code reports itself.
struct SystemCodes {
  std::uint32_t badFile;       // an invalid handle was given
  std::uint32_t shortCopy;     // a copy wrote fewer bytes than it read
  std::uint32_t notPlainFile;  // refused: no regular file
  std::uint32_t secondName;    // refused: another name leads to the file
  std::uint32_t endOfFile;     // a read ended before all bytes asked for
};
extern const SystemCodes kCodes;

}  // namespace platsys
