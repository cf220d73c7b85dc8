// Dispatch of the platform calls through the installed table.
#include "platform/platform.h"

namespace {
// Set once the first call asks for it, so it is valid during static start-up.
const PlatformCalls* gInstalled = nullptr;

const PlatformCalls& Calls() {
  return gInstalled ? *gInstalled : PlatformNative();
}
}  // namespace

const PlatformCalls& PlatformCurrent() { return Calls(); }

const PlatformCalls* PlatformInstall(const PlatformCalls* calls) {
  const PlatformCalls* previous = &Calls();
  gInstalled = calls;
  return previous;
}

PlatFile PlatOpenFile(const PlatChar* name, PlatCreate how, PlatShare share) {
  return Calls().openFile(name, how, share);
}
bool PlatReadAt(PlatFile file, std::uint64_t offset, void* buffer,
                std::uint32_t n, std::uint32_t* moved) {
  return Calls().readAt(file, offset, buffer, n, moved);
}
bool PlatWriteAt(PlatFile file, std::uint64_t offset, const void* buffer,
                 std::uint32_t n, std::uint32_t* moved) {
  return Calls().writeAt(file, offset, buffer, n, moved);
}
bool PlatWrite(PlatFile file, const void* buffer, std::uint32_t n,
               std::uint32_t* moved) {
  return Calls().write(file, buffer, n, moved);
}
bool PlatSeekToEnd(PlatFile file) { return Calls().seekToEnd(file); }
bool PlatFileSize(PlatFile file, std::uint64_t* size) {
  return Calls().fileSize(file, size);
}
bool PlatFlush(PlatFile file) { return Calls().flush(file); }
bool PlatSetFileSize(PlatFile file, std::uint64_t size) {
  return Calls().setFileSize(file, size);
}
bool PlatHoldExclusive(PlatFile file) { return Calls().holdExclusive(file); }
bool PlatIsSoleRegularFile(PlatFile file) {
  return Calls().isSoleRegularFile(file);
}
void PlatClose(PlatFile file) { Calls().close(file); }
bool PlatDeleteFile(const PlatChar* name) { return Calls().deleteFile(name); }
bool PlatCopyFileData(PlatFile source, PlatFile destination) {
  return Calls().copyFileData(source, destination);
}
bool PlatCreateDirectory(const PlatChar* name) {
  return Calls().createDirectory(name);
}
bool PlatGetProgramPath(PlatChar* buffer, std::uint32_t capacity) {
  return Calls().getProgramPath(buffer, capacity);
}
bool PlatIsDirectory(const PlatChar* name) { return Calls().isDirectory(name); }
void PlatGetLocalTime(PlatLocalTime* out) { Calls().localTime(out); }
std::int64_t PlatCalendarSeconds() { return Calls().calendarSeconds(); }
void* PlatLocalAlloc(std::size_t bytes, bool zeroed) {
  return Calls().localAlloc(bytes, zeroed);
}
void PlatLocalFree(void* block) { Calls().localFree(block); }
void* PlatHeapAlloc(std::size_t bytes) { return Calls().heapAlloc(bytes); }
void PlatHeapFree(void* block) { Calls().heapFree(block); }
std::uint32_t PlatLastError() { return Calls().lastError(); }
void PlatSetLastError(std::uint32_t code) { Calls().setLastError(code); }
bool PlatIsNameExists(std::uint32_t code) { return Calls().isNameExists(code); }
