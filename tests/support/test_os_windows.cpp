// The Windows side of the test OS interface: CreateProcessW with inherited
// pipes, processes started suspended, and files held with sharing modes.
#include <windows.h>

#include <filesystem>
#include <optional>

#include "tests/support/test_os.h"

namespace testos {
namespace {

std::wstring Wide(const std::string& text) {
  return std::filesystem::path(text).wstring();
}

// Keeps a name with spaces together as one argument: a b.txt becomes "a b.txt". Nothing inside the
// text is escaped.
std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// A started process: its handle and that of its first thread.
struct Started {
  // Both handles are the caller's to close; the struct has no destructor that would do it.
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
};

// Starts `path` with the given command line in the current directory. With
// pipes, the child's input and output are those handles (made inheritable
// for the call); flags such as CREATE_SUSPENDED pass through.
std::optional<Started> Start(const std::string& path,
                             const std::wstring& arguments, DWORD flags,
                             HANDLE input = nullptr, HANDLE output = nullptr) {
  const std::wstring program = Wide(path);
  std::wstring commandLine = Quoted(program) + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  const bool redirect = input != nullptr && output != nullptr;
  if (redirect) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  // Under Wine, one of a dozen processes created at the same moment now and
  // then fails with ERROR_INTERNAL_ERROR (once in some hundreds of rounds). A
  // process whose creation failed never reached the program's code, so the
  // start is tried again, a few times, after a short pause.
  constexpr int kTries = 5;
  for (int attempt = 1;; ++attempt) {
    PROCESS_INFORMATION info{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                       redirect ? TRUE : FALSE, flags, nullptr, nullptr,
                       &startup, &info)) {
      return Started{info.hProcess, info.hThread};
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kTries) {
      return std::nullopt;
    }
    Sleep(static_cast<DWORD>(10 * attempt));
  }
}

// Takes over the handle: it is closed whether or not the wait succeeds, so callers must not use it
// afterwards.
int WaitForExitCode(HANDLE process) {
  DWORD code = 0;
  const bool ended = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return ended ? static_cast<int>(code) : -1;
}

// Sets the entries in this process's environment, which a child inherits,
// and puts the earlier values back when it ends.
class EnvironmentEntries {
 public:
  explicit EnvironmentEntries(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
      // Splits at the first equals sign, so "A=b=c" sets A to "b=c"; an entry without one is
      // skipped.
      const std::size_t equals = entry.find('=');
      if (equals == std::string::npos) continue;
      const std::wstring name = Wide(entry.substr(0, equals));
      wchar_t old[32767];
      const DWORD length = GetEnvironmentVariableW(name.c_str(), old, 32767);
      earlier_.push_back(
          {name, length > 0 ? std::optional<std::wstring>(old) : std::nullopt});
      SetEnvironmentVariableW(name.c_str(),
                              Wide(entry.substr(equals + 1)).c_str());
    }
  }
  ~EnvironmentEntries() {
    for (const auto& [name, value] : earlier_) {
      // A null value deletes the variable, which undoes an entry that had no earlier value.
      SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    }
  }

 private:
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> earlier_;
};

}  // namespace

int RunProgram(const std::string& path,
               const std::vector<std::string>& environment) {
  // Must be constructed before Start, since the child receives its copy of the environment when it
  // is created.
  const EnvironmentEntries entries(environment);
  const std::optional<Started> run = Start(path, L"", 0);
  if (!run) return -1;
  CloseHandle(run->thread);
  return WaitForExitCode(run->process);
}

// Works in three passes: create every process suspended, resume them all, then wait for each.
// Resuming inside the first loop would let early runs finish before later ones exist.
std::vector<int> RunProgramsTogether(const std::string& path, int count) {
  std::vector<std::optional<Started>> runs;
  for (int i = 0; i < count; ++i) {
    runs.push_back(Start(path, L"", CREATE_SUSPENDED));
  }
  for (const auto& run : runs) {
    if (run) ResumeThread(run->thread);
  }
  std::vector<int> codes;
  for (const auto& run : runs) {
    // A failed start still adds an entry, so codes[i] belongs to the i-th run.
    if (!run) {
      codes.push_back(-1);
      continue;
    }
    CloseHandle(run->thread);
    codes.push_back(WaitForExitCode(run->process));
  }
  return codes;
}

StartedProgram::StartedProgram(const std::string& path) {
  const auto run = Start(path, L"", 0);
  if (!run) return;
  CloseHandle(run->thread);
  process_ = reinterpret_cast<std::intptr_t>(run->process);
}

StartedProgram::~StartedProgram() { Wait(); }

bool StartedProgram::Running() const {
  // A zero timeout only polls: WAIT_TIMEOUT means the process has not ended. The handle stays open
  // for Wait to collect the exit code.
  return Started() && WaitForSingleObject(reinterpret_cast<HANDLE>(process_),
                                          0) == WAIT_TIMEOUT;
}

int StartedProgram::Wait() {
  if (!Started()) return -1;
  const int code = WaitForExitCode(reinterpret_cast<HANDLE>(process_));
  // The handle is closed by now; the reset makes a later Wait, including the destructor's, return
  // -1 without touching it.
  process_ = -1;
  return code;
}

std::string RunProgramWithFileSizeLimit(const std::string&, std::uint64_t) {
  return "no file size limit here";
}

bool OpenAndKeep(const std::string& name, HoldMode mode, bool) {
  DWORD access = GENERIC_READ;
  // Writers share reading and writing; the read-only case below narrows this, so that no one else
  // can open the file for writing meanwhile.
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
  switch (mode) {
    case HoldMode::kWriteOnly:
      access = GENERIC_WRITE;
      break;
    case HoldMode::kReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    case HoldMode::kAppend:
      access = FILE_APPEND_DATA;
      break;
    case HoldMode::kReadOnly:
      sharing = FILE_SHARE_READ;
      break;
  }
  // The handle is not stored or closed, so the file stays open until the process ends.
  // OPEN_EXISTING makes a missing file a failure instead of creating it.
  return CreateFileW(Wide(name).c_str(), access, sharing, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr) != INVALID_HANDLE_VALUE;
}

// Two pipes link the holder to this object: it reports on its output that the file is open, and
// its input stays open until Release. Any early return leaves the members at their defaults, so
// Holding() is false and Release does nothing but return -1.
FileHolder::FileHolder(const std::string& holderProgram,
                       const std::string& name, HoldMode mode, bool stampLock) {
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  HANDLE readyRead, readyWrite, releaseRead, releaseWrite;
  if (!CreatePipe(&readyRead, &readyWrite, &inheritable, 0)) return;
  if (!CreatePipe(&releaseRead, &releaseWrite, &inheritable, 0)) {
    CloseHandle(readyRead);
    CloseHandle(readyWrite);
    return;
  }
  // Only the child's ends are inherited.
  SetHandleInformation(readyRead, HANDLE_FLAG_INHERIT, 0);
  // If the child inherited this write end, it would keep its own input open, and closing ours in
  // Release would never give it end of input.
  SetHandleInformation(releaseWrite, HANDLE_FLAG_INHERIT, 0);
  const std::wstring arguments = L" " + Quoted(Wide(name)) + L" " +
                                 Wide(HoldModeName(mode)) +
                                 (stampLock ? L" lock" : L"");
  const std::optional<Started> holder =
      Start(holderProgram, arguments, 0, releaseRead, readyWrite);
  // Our copies of the child's ends must go before the read below: with readyWrite still open here,
  // a holder that ended without reporting would leave ReadFile blocked.
  CloseHandle(readyWrite);
  CloseHandle(releaseRead);
  if (!holder) {
    CloseHandle(readyRead);
    CloseHandle(releaseWrite);
    return;
  }
  CloseHandle(holder->thread);
  process_ = reinterpret_cast<std::intptr_t>(holder->process);
  release_ = reinterpret_cast<std::intptr_t>(releaseWrite);
  char opened = 'n';
  DWORD got = 0;
  // Blocks until the holder writes a byte or its end of the pipe closes; only a 'y' counts as
  // holding.
  holding_ = ReadFile(readyRead, &opened, 1, &got, nullptr) && got == 1 &&
             opened == 'y';
  CloseHandle(readyRead);
}

FileHolder::~FileHolder() { Release(); }

int FileHolder::Release() {
  // Closing the pipe comes before the wait, because end of input is the holder's cue to finish;
  // the other order could wait forever.
  if (release_ != -1) CloseHandle(reinterpret_cast<HANDLE>(release_));
  release_ = -1;
  int code = -1;
  if (process_ != -1)
    code = WaitForExitCode(reinterpret_cast<HANDLE>(process_));
  process_ = -1;
  holding_ = false;
  return code;
}

bool CanPlantSymbolicLinks() { return false; }

bool MakeFifo(const std::string&) { return false; }

bool CanRunAsOtherUser() { return false; }

std::string RunInChildAsOtherUser(int (*)()) { return "not possible here"; }

bool CanLimitFileSize() { return false; }

// Does not run the call; the text matches neither an "exited" nor a "killed by signal" outcome.
std::string RunInChildWithFileSizeLimit(int (*)(), std::uint64_t) {
  return "not possible here";
}

// Local and UTC minutes can differ: at 12:10 UTC, a zone at UTC+5:30 gives 40.
int LocalMinuteNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wMinute;
}

namespace {

// Depth first, through the system's own calls, which take a path of any
// length in its "\\?\" form. A link to a directory is removed, not followed.
bool RemoveEntry(const std::wstring& path, DWORD attributes) {
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (directory && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        RemoveEntry(path + L"\\" + name, found.dwFileAttributes);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  // A read-only file cannot be deleted.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return directory ? RemoveDirectoryW(path.c_str()) != 0
                   : DeleteFileW(path.c_str()) != 0;
}

}  // namespace

bool RemoveTree(const std::string& path) {
  std::wstring whole = std::filesystem::absolute(path).wstring();
  for (wchar_t& c : whole) {
    if (c == L'/') c = L'\\';
  }
  if (whole.rfind(L"\\\\", 0) != 0) whole = L"\\\\?\\" + whole;
  const DWORD attributes = GetFileAttributesW(whole.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  }
  return RemoveEntry(whole, attributes);
}

}  // namespace testos
