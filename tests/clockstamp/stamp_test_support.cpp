// Scratch directories, fixed local time and file helpers for the Clockstamp
// tests.
#include "stamp_test_support.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "tests/support/test_os.h"

namespace fs = std::filesystem;

namespace {

// ReportFixedTime is installed as a bare function, so the time it reports has to reach it through
// this variable.
LocalCalendarTime gFixedTime{};

bool ReportFixedTime(LocalCalendarTime& now) {
  now = gFixedTime;
  return true;
}

bool ReportNoTime(LocalCalendarTime&) { return false; }

std::string DescribeEntry(const fs::path& path) {
  std::error_code error;
  // The link itself is examined, so a dangling link is described as a link and not as vanished.
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return "vanished";
  if (fs::is_symlink(status))
    return "symlink -> " + fs::read_symlink(path, error).string();
  if (fs::is_directory(status)) return "directory";
  // Settled before ReadBytes is reached, since opening a fifo for reading would block until a
  // writer came.
  if (fs::is_fifo(status)) return "fifo";
  if (!fs::is_regular_file(status)) return "other";
  // The link count shows a hard link made elsewhere, which leaves the bytes unchanged.
  return "file, " + std::to_string(fs::hard_link_count(path, error)) +
         " link(s): " + ReadBytes(path);
}

}  // namespace

void ScratchDirTest::SetUp() {
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  // create_directory returns false for a directory that already exists, and the loop then draws
  // another number.
  for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
    const fs::path candidate =
        base / ("clockstamp-test-" + std::to_string(random()));
    // Only a directory this test made itself is taken.
    if (fs::create_directory(candidate)) dir_ = candidate;
  }
  ASSERT_FALSE(dir_.empty()) << "no scratch directory under " << base;
  previous_ = fs::current_path();
  fs::current_path(dir_);
}

void ScratchDirTest::TearDown() {
  SetLocalTimeSourceForTesting(nullptr);
  std::error_code ignored;
  // Leaving comes before remove_all, because Windows does not delete a process's working
  // directory.
  fs::current_path(previous_, ignored);
  EXPECT_FALSE(ignored) << "cannot go back to " << previous_;
  fs::remove_all(dir_, ignored);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_, ignored)))
      << dir_ << " left behind";
}

void FixLocalTime(const LocalCalendarTime& time) {
  gFixedTime = time;
  SetLocalTimeSourceForTesting(&ReportFixedTime);
}

void MakeLocalTimeUnavailable() { SetLocalTimeSourceForTesting(&ReportNoTime); }

int LocalMinuteNow() { return testos::LocalMinuteNow(); }

// "59" becomes the bytes 35 00 39 00 in hex, with no byte order mark or terminator.
std::string Utf16Le(std::string_view ascii) {
  std::string bytes;
  for (const char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

std::string ReadBytes(const fs::path& path) {
  // Binary mode keeps Windows from translating line ends. A file that cannot be opened reads as
  // empty.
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
  // A link to a directory counts as missing too, while an empty directory gives an empty map.
  if (!fs::is_directory(fs::symlink_status(root, error)))
    return {{"", "missing"}};
  TreeSnapshot entries;
  for (fs::recursive_directory_iterator it(root, error), end;
       !error && it != end; it.increment(error)) {
    entries[it->path().lexically_relative(root).string()] =
        DescribeEntry(it->path());
  }
  // Recording the error keeps a walk cut short from matching a complete one.
  if (error) entries["<error>"] = error.message();
  return entries;
}
