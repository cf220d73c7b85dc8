// Scratch directories, fixed local time, file helpers and child-process waiting
// for the Clockstamp tests.
#include "stamp_test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace clockstamp::test {
namespace fs = std::filesystem;
namespace {

platform::CalendarTime gFixedTime{};

bool ReportFixedTime(platform::CalendarTime& now) {
  now = gFixedTime;
  return true;
}

bool ReportNoTime(platform::CalendarTime&) { return false; }

std::string DescribeEntry(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return "vanished";
  if (S_ISLNK(status.st_mode))
    return "symlink -> " + fs::read_symlink(path).string();
  if (S_ISDIR(status.st_mode)) return "directory";
  if (S_ISFIFO(status.st_mode)) return "fifo";
  if (!S_ISREG(status.st_mode)) return "other";
  return "file, " + std::to_string(status.st_nlink) +
         " link(s): " + ReadBytes(path);
}

}  // namespace

void ScratchDirTest::SetUp() {
  char pattern[] = "/tmp/clockstamp-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr) << "errno " << errno;
  dir_ = pattern;
  previous_ = fs::current_path();
  ASSERT_EQ(chdir(dir_.c_str()), 0) << "errno " << errno;
}

void ScratchDirTest::TearDown() {
  platform::SetLocalTimeSourceForTesting(nullptr);
  EXPECT_EQ(chdir(previous_.c_str()), 0) << "errno " << errno;
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_, ignored)))
      << dir_ << " left behind";
}

void FixLocalTime(const platform::CalendarTime& time) {
  gFixedTime = time;
  platform::SetLocalTimeSourceForTesting(&ReportFixedTime);
}

void MakeLocalTimeUnavailable() {
  platform::SetLocalTimeSourceForTesting(&ReportNoTime);
}

int LocalMinuteNow() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_min;
}

std::string Utf16Le(std::string_view ascii) {
  std::string bytes;
  for (const char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TreeSnapshot SnapshotTree(const fs::path& root) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(root, error)))
    return {{"", "missing"}};
  TreeSnapshot entries;
  for (fs::recursive_directory_iterator it(root, error), end;
       !error && it != end; it.increment(error)) {
    entries[it->path().lexically_relative(root).string()] =
        DescribeEntry(it->path());
  }
  if (error) entries["<error>"] = error.message();
  return entries;
}

std::string WaitForStatus(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return "wait failed";
  }
  if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status));
  return "stopped";
}

}  // namespace clockstamp::test
