// Scratch directories, log parsing and the frame fixture.
#include "tests/support/test_env.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/test_os.h"

namespace fs = std::filesystem;

namespace {

// Puts a test into a temporary current directory, starts the log and the pool there, and turns the
// log's bytes back into records that can be compared. The scratch directory must exist first,
// since the fixed program path lies in it and the log is read from below it. Log bytes become
// UTF-16 units, are split at NUL units and go through a strict parser that reports bad text as a
// test failure. The current directory and one environment entry belong to the whole process, so
// nested scratch directories must end in reverse order of their making.
constexpr char kScratchPrefix[] = "dftest-";
// Names the innermost scratch directory of a test process, for the child of
// a death test, which inherits the environment but not the directory.
constexpr char kScratchEntry[] = "DF_TEST_SCRATCH";

// An unset entry and an empty one look the same to the caller.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Sets the entry, or removes it for an empty value, where a child started
// from now on inherits it.
void SetEnvironmentValue(const char* name, const std::string& value) {
#ifdef _WIN32
  // The run-time's entries and the system's are kept alike by _putenv_s, and
  // an empty value removes the entry.
  static_cast<void>(_putenv_s(name, value.c_str()));
#else
  // setenv would keep an entry with an empty value, so removal needs its own call here.
  if (value.empty()) {
    static_cast<void>(unsetenv(name));
  } else {
    static_cast<void>(setenv(name, value.c_str(), 1));
  }
#endif
}

// For a death test's child started anew: the parent's innermost scratch
// directory; empty anywhere else. Only a directory of ours is taken, since it
// is emptied at the end.
fs::path ParentScratchDirectory() {
  // Programs a test runs inherit the entry too; without this check they could take a directory
  // that is still in use.
  if (!::testing::internal::InDeathTestChild()) return {};
  const fs::path parent = EnvironmentValue(kScratchEntry);
  std::error_code error;
  if (parent.empty() || !fs::is_directory(parent, error) ||
      parent.filename().string().rfind(kScratchPrefix, 0) != 0) {
    return {};
  }
  return parent;
}

}  // namespace

ScratchDir::ScratchDir() {
  std::error_code error;
  // On failure this stays empty, and the destructor then does not try to go back.
  previous_ = fs::current_path(error).string();
  fs::path made = ParentScratchDirectory();
  adopted_ = !made.empty();
  if (!adopted_) made = MakeScratchDirectory(kScratchPrefix);
  if (made.empty()) {
    ADD_FAILURE() << "cannot make a scratch directory";
    return;
  }
  path_ = made.string();
  // The earlier entry is kept so that nesting unwinds: with A outside B, B saves A's path,
  // publishes its own and puts A's back at its end. An adopted directory is already published.
  if (!adopted_) {
    outerScratch_ = EnvironmentValue(kScratchEntry);
    SetEnvironmentValue(kScratchEntry, path_);
  }
  fs::current_path(made, error);
  if (error) ADD_FAILURE() << "cannot enter " << path_;
}

ScratchDir::~ScratchDir() {
  std::error_code error;
  // Leave before removing: Windows does not remove a directory that is some process's current one.
  if (!previous_.empty()) fs::current_path(previous_, error);
  if (error) ADD_FAILURE() << "cannot go back to " << previous_;
  if (path_.empty()) return;
  std::error_code ignored;
  // A test may have taken the owner's rights away, and without them the entries can be neither
  // listed nor deleted.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  if (adopted_) {
    // The paths are collected first because removing entries during the walk could disturb the
    // iterator.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(path_, ignored)) {
      entries.push_back(entry.path());
    }
    for (const fs::path& entry : entries) {
      static_cast<void>(testos::RemoveTree(entry.string()));
    }
    return;
  }
  SetEnvironmentValue(kScratchEntry, outerScratch_);
  // A test's deep folders can hold paths longer than the run-time's own
  // calls take; the system's calls remove those too.
  static_cast<void>(testos::RemoveTree(path_));
}

std::vector<std::string> TempDigitFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // 12 is 4 for "Temp", 5 free characters and 3 for ".by": "Temp00001.by" matches, "Temp1.by"
    // does not. The five are not checked to be digits.
    if (name.size() == 12 && name.rfind("Temp", 0) == 0 &&
        name.substr(9) == ".by") {
      names.push_back(name);
    }
  }
  return names;
}

std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps Windows from translating line ends, which would break the two-byte units of
  // the log.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    // Lossy, for messages only: a surrogate pair comes out as two question marks.
    out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return out;
}

void PrintTo(const LogRecord& record, std::ostream* out) {
  *out << "{com 0x" << std::hex << record.comCode << ", api 0x"
       << record.apiCode << ", ext 0x" << record.externalCode << std::dec
       << ", \"" << Utf8(record.message) << "\"}";
}

namespace {

// Reads "<prefix>0x<hex>" at text[*at] and advances past it.
bool TakeCode(const std::u16string& text, std::size_t* at,
              std::u16string_view prefix, std::uint32_t* code) {
  // A text that ends early compares unequal, so *at never passes the end and compare cannot throw.
  if (text.compare(*at, prefix.size(), prefix) != 0) return false;
  *at += prefix.size();
  if (text.compare(*at, 2, u"0x") != 0) return false;
  *at += 2;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  // Only capital hex digits count. "1F," gives 1 * 16 + 15 = 31 and leaves *at on the comma, where
  // the next prefix must begin.
  while (*at < text.size()) {
    const char16_t c = text[*at];
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    value = value * 16 + static_cast<std::uint64_t>(d);
    ++*at;
    ++digits;
  }
  *code = static_cast<std::uint32_t>(value);
  // The 64-bit sum lets 0x100000000 be seen as too large, where 32 bits would have wrapped it to
  // 0.
  return digits > 0 && value <= 0xFFFFFFFFu;
}

bool ParseRecord(const std::u16string& text, LogRecord* record) {
  std::size_t at = 0;
  if (!TakeCode(text, &at, u"Com info code:", &record->comCode)) return false;
  if (!TakeCode(text, &at, u",Api info code:", &record->apiCode)) return false;
  if (!TakeCode(text, &at, u",External info code:", &record->externalCode)) {
    return false;
  }
  const std::u16string_view head = u",External information:\r\n";
  const std::u16string_view tail = u"\r\n\r\n";
  if (text.compare(at, head.size(), head) != 0) return false;
  at += head.size();
  // The length check keeps head and tail from sharing the same "\r\n" and the subtraction below
  // from wrapping. An empty message passes; blank lines inside a message stay part of it.
  if (text.size() < at + tail.size() ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  record->message = text.substr(at, text.size() - tail.size() - at);
  return true;
}

}  // namespace

std::vector<LogRecord> ParseLogBytes(const std::string& bytes, bool* bomOk) {
  *bomOk = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
  std::vector<LogRecord> records;
  // A missing or empty file ends here too, without a test failure; the caller judges by *bomOk.
  if (!*bomOk) return records;
  EXPECT_EQ(bytes.size() % 2, 0u) << "log has an odd number of bytes";
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    // Low byte first: 41 00 becomes 0x0041. The unsigned casts stop bytes from 0x80 up from being
    // sign-extended into the other half.
    const auto unit =
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                              (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit != 0) {
      text.push_back(unit);
      continue;
    }
    LogRecord record{};
    // A malformed record is still added, so positions in the result match those in the file.
    EXPECT_TRUE(ParseRecord(text, &record)) << "malformed: " << Utf8(text);
    records.push_back(record);
    text.clear();
  }
  EXPECT_TRUE(text.empty()) << "record without its NUL unit: " << Utf8(text);
  return records;
}

LogRecord ErrorRecord(std::u16string message, std::uint32_t comCode) {
  return LogRecord{comCode, 0, 1, std::move(message)};
}

fs::path MakeScratchDirectory(const std::string& prefix) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return {};
  std::random_device random;
  // A name already in use costs one attempt, and the next one draws a new number.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / (prefix + std::to_string(random()));
    // Only a directory this call made itself is taken.
    if (fs::create_directory(candidate, error)) return candidate;
  }
  return {};
}

std::string ProgramPathIn(const ScratchDir& scratch) {
  return (fs::path(scratch.path()) / "Digitforge").string();
}

void StartFrame(const ScratchDir& scratch) {
  // Weekday and path must be fixed before the log opens; FrameLogRecords relies on both to find
  // "Digitforge-3.log".
  PlatLocalTime wednesday{};
  wednesday.dayOfWeek = 3;
  FaultFixLocalTime(wednesday);
  FaultFixProgramPath(ProgramPathIn(scratch));
  OpenDiagLog();
  InitWorkPool();
}

void StopFrame() {
  ReleaseWorkPool();
  CloseDiagLog();
}

std::vector<LogRecord> FrameLogRecords(const ScratchDir& scratch) {
  bool bomOk;
  return ParseLogBytes(ReadWholeFile(scratch.path() + "/log/Digitforge-3.log"),
                       &bomOk);
}

void FrameTest::SetUp() {
  FaultReset();
  scratch_ = new ScratchDir();
  StartFrame(*scratch_);
}

void FrameTest::TearDown() {
  // These checks need the live pool and the scratch directory as current, so they precede
  // StopFrame and the delete. The log is closed before its directory goes.
  EXPECT_EQ(SmallSlotsInUse(), 0u) << "a small slot is still taken";
  EXPECT_EQ(LargeSlotsInUse(), 0u) << "a large slot is still taken";
  EXPECT_TRUE(TempDigitFiles().empty()) << "a temporary digit file is left";
  StopFrame();
  FaultReset();
  delete scratch_;
  scratch_ = nullptr;
}

std::vector<LogRecord> FrameTest::Records() const {
  return FrameLogRecords(*scratch_);
}

std::vector<LogRecord> FrameTest::RecordsSince(std::size_t before) const {
  std::vector<LogRecord> records = Records();
  // The minimum keeps the range valid: with 3 records, a before of 5 erases 3 and returns none.
  records.erase(records.begin(),
                records.begin() + static_cast<std::ptrdiff_t>(
                                      std::min(before, records.size())));
  return records;
}

std::vector<std::u16string> FrameTest::Messages() const {
  std::vector<std::u16string> messages;
  for (const LogRecord& record : Records()) messages.push_back(record.message);
  return messages;
}

std::uint32_t FrameTest::SmallSlotsInUse() {
  std::uint32_t taken = 0;
  for (std::uint32_t i = 0; i < kSmallSlotCount; ++i) {
    // Adds 1 for a slot in use, however high its count is.
    taken += ViewWorkPool().useCount[i] != 0;
  }
  return taken;
}

std::uint32_t FrameTest::LargeSlotsInUse() {
  std::uint32_t taken = 0;
  // Large slots follow the small ones in the same useCount array.
  for (std::uint32_t i = kSmallSlotCount; i < kSmallSlotCount + kLargeSlotCount;
       ++i) {
    taken += ViewWorkPool().useCount[i] != 0;
  }
  return taken;
}

int RunProgramCopy(const std::string& programPath,
                   const std::vector<std::string>& environment) {
  namespace fs = std::filesystem;
  const fs::path copy = fs::current_path() / fs::path(programPath).filename();
  std::error_code error;
  fs::copy_file(programPath, copy, fs::copy_options::overwrite_existing, error);
  if (error) return -1;
  const int code = testos::RunProgram(copy.string(), environment);
  // A failed removal is ignored, so the program's exit code still reaches the caller.
  fs::remove(copy, error);
  return code;
}

std::vector<LogRecord> ReadProgramLog(bool* found, bool* bomOk) {
  *found = false;
  *bomOk = false;
  std::string path;
  std::error_code error;
  // With the error argument a missing "log" folder gives an empty walk instead of an exception,
  // and *found stays false.
  for (const auto& entry : std::filesystem::directory_iterator("log", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Digitforge-", 0) == 0) {
      // With several logs the test fails, but the walk goes on and the last one met is parsed.
      EXPECT_FALSE(*found) << "more than one log file";
      path = entry.path().string();
      *found = true;
    }
  }
  if (!*found) return {};
  return ParseLogBytes(ReadWholeFile(path), bomOk);
}
