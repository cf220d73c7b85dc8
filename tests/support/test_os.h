// The operating-system services the tests need beyond the standard library:
// running a built program, another process holding a file open, and the few
// things only some systems can do. One interface; test_os_posix.cpp and
// test_os_windows.cpp implement it. Nothing here is part of the programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testos {

// Runs the program file `path` in the current directory, with the extra
// environment entries ("NAME=value"), and waits for it. Its exit code, or -1
// when it could not be started or did not end by itself.
int RunProgram(const std::string& path,
               const std::vector<std::string>& environment = {});

// Starts `count` runs of `path` in the current directory, each held before
// its first instruction, lets them all go at once and waits for every one;
// their exit codes as RunProgram gives them.
std::vector<int> RunProgramsTogether(const std::string& path, int count);

// A run of the program file `path` in the current directory, started
// without waiting for it; the run is waited for at the latest when the
// object ends.
class StartedProgram {
 public:
  explicit StartedProgram(const std::string& path);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool Started() const { return process_ != -1; }
  // True while the run has not ended.
  bool Running() const;
  // Waits for the end of the run: its exit code, or -1 when it was not
  // started or did not end by itself.
  int Wait();

 private:
  std::intptr_t process_ = -1;  // POSIX: the process id; Windows: its HANDLE
};

// Runs the program file `path` in the current directory with its files
// limited to `bytes` and the signal of an exceeded limit at its default, as
// a fresh process has it; describes how it ended ("exited 0", "killed by
// signal 25"). Possible only where CanLimitFileSize() says so.
std::string RunProgramWithFileSizeLimit(const std::string& path,
                                        std::uint64_t bytes);

// How another process has a file open. Writers let others read and write, so
// that only the sharing a program asks for itself can keep them apart;
// readers let others read only, as a plain reader does.
enum class HoldMode { kWriteOnly, kReadWrite, kAppend, kReadOnly };

// Opens the existing file `name` the way `mode` says and keeps it open until
// the process ends; with stampLock also takes the exclusive lock a Clockstamp
// takes, where the system has one. The holder program calls it in a process
// of its own.
bool OpenAndKeep(const std::string& name, HoldMode mode, bool stampLock);
HoldMode ParseHoldMode(const std::string& text);
std::string HoldModeName(HoldMode mode);

// Another process of ours that holds a file open: the holder program
// (os_file_holder_main.cpp) started with the file's name and the mode. It
// keeps the file until Release or the end of the object.
class FileHolder {
 public:
  FileHolder(const std::string& holderProgram, const std::string& name,
             HoldMode mode, bool stampLock = false);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  // True once the other process reported the file open.
  bool Holding() const { return holding_; }
  // Lets the other process close the file and end, and waits for it; its
  // exit code as RunProgram gives it (0 when it ended as it should).
  int Release();

 private:
  std::intptr_t process_ = -1;  // POSIX: the process id; Windows: its HANDLE
  std::intptr_t release_ = -1;  // the write end of the holder's input
  bool holding_ = false;
};

// Whether a symbolic link a test plants under a name is honoured by the file
// calls the programs make. Not on Windows builds: the runtime cannot make
// one, and Wine follows links even where the system would not.
bool CanPlantSymbolicLinks();
// Makes a FIFO named `name`; false where the system has none.
bool MakeFifo(const std::string& name);

// Runs call() in a child process that has dropped to an unprivileged user
// and describes how the child ended ("exited 0", "killed by signal 9").
// Possible only where CanRunAsOtherUser() says so (root on POSIX).
bool CanRunAsOtherUser();
std::string RunInChildAsOtherUser(int (*call)());

// Runs call() in a child process whose files may not grow beyond `bytes`,
// with the signal of an exceeded limit at its default, as a fresh process
// has it, so a program that does not see to it ends; the outcome described
// as above. Possible only where CanLimitFileSize() says so.
bool CanLimitFileSize();
std::string RunInChildWithFileSizeLimit(int (*call)(), std::uint64_t bytes);

// The minute of the local time now, as the system's local-time query tells it.
int LocalMinuteNow();

// Removes the directory `path` with everything in it, also where the paths
// inside are longer than the run-time's own file calls take (on Windows,
// MAX_PATH); true when nothing of it is left.
bool RemoveTree(const std::string& path);

}  // namespace testos
