// The built Clockstamp program with the system's zone file in the test's hands
// (a private view of /etc for each run): when the C library cannot load that
// file (it cannot be read, it is no zone, memory runs out while loading it) it
// quietly counts the time as UTC, and the program must then leave the stamp
// file alone rather than write the UTC minute. A system without any zone file,
// or one set to UTC, is stamped with the UTC minute as ever.
//
// The zone used is UTC+5:30 (India, no daylight time), so its minute and the
// UTC minute are always 30 apart.
#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stamp_test_os.h"
#include "stamp_test_support.h"

namespace {

constexpr char kEarlier[] = "earlier contents, not a stamp";

// ---- Zone files, built here byte by byte

std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A header and data block for a zone with one local time type and no
// transitions: the whole zone is `offset` seconds east of UTC, named `name`.
std::string OneTypeBlock(char version, std::int32_t offset,
                         const std::string& name) {
  const std::string names = name + '\0';
  std::string block = "TZif";
  block += version;
  block += std::string(15, '\0');
  for (const std::uint32_t count :
       {0u, 0u, 0u, 0u, 1u, static_cast<std::uint32_t>(names.size())}) {
    block += BigEndian32(count);
  }
  block += BigEndian32(static_cast<std::uint32_t>(offset));
  block += std::string(2, '\0');  // no daylight time; the name at index 0
  return block + names;
}

// Version 1: the one block. Version 2: the same block again (with 64-bit
// times, of which there are none) and the rule for later times.
std::string ZoneV1(std::int32_t offset, const std::string& name) {
  return OneTypeBlock('\0', offset, name);
}
std::string ZoneV2(std::int32_t offset, const std::string& name,
                   const std::string& rule) {
  return OneTypeBlock('2', offset, name) + OneTypeBlock('2', offset, name) +
         "\n" + rule + "\n";
}

constexpr std::int32_t kIndiaOffset = 5 * 3600 + 30 * 60;
const std::string kIndiaV1 = ZoneV1(kIndiaOffset, "IST");
const std::string kIndiaV2 = ZoneV2(kIndiaOffset, "IST", "IST-5:30");
const std::string kUtcV2 = ZoneV2(0, "UTC", "UTC0");

// ---- What the stamp file may hold after a run

enum class Expect { kIndiaMinute, kUtcMinute, kUntouched, kIndiaOrUntouched };

int MinuteNow(std::int64_t offsetMinutes) {
  const std::int64_t minutes =
      static_cast<std::int64_t>(std::time(nullptr)) / 60 + offsetMinutes;
  return static_cast<int>(minutes % 60);
}

// The local minutes a run may have seen, taken before and after it.
struct Minutes {
  int utcBefore = 0, utcAfter = 0, indiaBefore = 0, indiaAfter = 0;
};

bool IsStampOf(const std::string& bytes, int first, int last) {
  return bytes == Utf16Le(std::to_string(first)) ||
         bytes == Utf16Le(std::to_string(last));
}

bool Holds(const std::string& bytes, Expect expect, const Minutes& m) {
  const bool india = IsStampOf(bytes, m.indiaBefore, m.indiaAfter);
  switch (expect) {
    case Expect::kIndiaMinute:
      return india;
    case Expect::kUtcMinute:
      return IsStampOf(bytes, m.utcBefore, m.utcAfter);
    case Expect::kUntouched:
      return bytes == kEarlier;
    case Expect::kIndiaOrUntouched:
      return india || bytes == kEarlier;
  }
  return false;
}

class SystemZoneRun : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    if (!CanReplaceSystemZone()) {
      GTEST_SKIP() << "runs cannot be given a zone file of the test's making "
                      "here (needs root on Linux, for a private /etc)";
    }
  }

  // Runs the program on a stamp file holding kEarlier; the file afterwards,
  // and the minutes around the run in `minutes`.
  std::string Run(const SystemZone& zone, const ZoneRunConditions& conditions,
                  Minutes& minutes, int& exitCode) {
    WriteBytes(kStampName, kEarlier);
    minutes.utcBefore = MinuteNow(0);
    minutes.indiaBefore = MinuteNow(30);
    exitCode = RunProgramWithSystemZone(CLOCKSTAMP_EXE, zone, conditions);
    minutes.utcAfter = MinuteNow(0);
    minutes.indiaAfter = MinuteNow(30);
    return ReadBytes(kStampName);
  }
};

// The ways TZ can leave the choice to the system's zone file.
const std::vector<std::vector<std::string>> kSystemZoneSettings = {
    {}, {"TZ=:/etc/localtime"}, {"TZ=/etc/localtime"}};

std::string SettingName(const std::vector<std::string>& environment) {
  return environment.empty() ? "TZ unset" : environment.front();
}

// ---- The zone file itself

struct ZoneCase {
  const char* name;
  SystemZone zone;
  Expect expect;
};

const ZoneCase kZoneCases[] = {
    {"IndiaVersion1", {SystemZoneKind::kFile, kIndiaV1}, Expect::kIndiaMinute},
    {"IndiaVersion2", {SystemZoneKind::kFile, kIndiaV2}, Expect::kIndiaMinute},
    {"Utc", {SystemZoneKind::kFile, kUtcV2}, Expect::kUtcMinute},
    {"NoZoneFile", {SystemZoneKind::kMissing, ""}, Expect::kUtcMinute},
    {"NotAZone",
     {SystemZoneKind::kFile, "no zone file, just text\n"},
     Expect::kUntouched},
    {"CutShort",
     {SystemZoneKind::kFile, kIndiaV2.substr(0, 60)},
     Expect::kUntouched},
    {"DanglingLink", {SystemZoneKind::kDanglingLink, ""}, Expect::kUntouched},
    {"IndiaUnreadable",
     {SystemZoneKind::kUnreadableFile, kIndiaV2},
     Expect::kUntouched},
    {"UtcUnreadable",
     {SystemZoneKind::kUnreadableFile, kUtcV2},
     Expect::kUntouched},
};

void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.name; }

class ZoneFileTest : public SystemZoneRun,
                     public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ZoneFileTest, StampsItsMinuteOrLeavesTheFileAlone) {
  const ZoneCase& c = GetParam();
  for (const std::vector<std::string>& setting : kSystemZoneSettings) {
    SCOPED_TRACE(SettingName(setting));
    Minutes minutes;
    int exitCode = -1;
    const std::string result = Run(c.zone, {setting, 0, {}}, minutes, exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(Holds(result, c.expect, minutes))
        << "file holds " << result.size() << " bytes; UTC minute "
        << minutes.utcBefore << ", India minute " << minutes.indiaBefore;
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneFileTest, ::testing::ValuesIn(kZoneCases),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Memory running out while the zone loads

// Each early allocation of the process fails in turn, the C library's own
// for loading the zone among them: the run stamps the India minute or nothing,
// and ends with 0.
TEST_F(SystemZoneRun, AFailedAllocationNeverGivesTheUtcMinute) {
  if (!CanInjectFaults()) {
    GTEST_SKIP() << "allocations inside the program cannot be made to fail "
                    "here";
  }
  constexpr int kAllocations = 40;
  const SystemZone india{SystemZoneKind::kFile, kIndiaV2};
  for (const std::vector<std::string>& setting : kSystemZoneSettings) {
    for (int failing = 1; failing <= kAllocations; ++failing) {
      SCOPED_TRACE(SettingName(setting) + ", allocation " +
                   std::to_string(failing) + " fails");
      Minutes minutes;
      int exitCode = -1;
      const std::string result =
          Run(india, {setting, 0, {failing, false}}, minutes, exitCode);
      EXPECT_EQ(exitCode, 0);
      EXPECT_TRUE(Holds(result, Expect::kIndiaOrUntouched, minutes))
          << "file holds " << result.size() << " bytes; India minute "
          << minutes.indiaBefore;
    }
  }
}

// Limits on the address space from far too small for the program to start up
// to well above what it needs, in steps finer than the stretch in which it
// starts but the C library cannot load the zone: no run may stamp anything
// but the India minute. Runs too small to start are not the program's (the
// loader ends them); only the file counts.
TEST_F(SystemZoneRun, AnAddressSpaceLimitNeverGivesTheUtcMinute) {
  if (!CanLimitAddressSpace()) {
    GTEST_SKIP() << "no address-space limit the program could run under here";
  }
  constexpr std::uint64_t kStep = 16 * 1024;
  constexpr std::uint64_t kMost = 256ull * 1024 * 1024;
  constexpr int kStampsToEnd = 32;  // stamped runs in a row that end the walk
  const SystemZone india{SystemZoneKind::kFile, kIndiaV2};
  int stampedInARow = 0;
  for (std::uint64_t limit = 1024 * 1024;
       limit <= kMost && stampedInARow < kStampsToEnd; limit += kStep) {
    SCOPED_TRACE("address space " + std::to_string(limit / 1024) + " KiB");
    Minutes minutes;
    int exitCode = -1;
    const std::string result = Run(india, {{}, limit, {}}, minutes, exitCode);
    ASSERT_TRUE(Holds(result, Expect::kIndiaOrUntouched, minutes))
        << "file holds " << result.size() << " bytes; India minute "
        << minutes.indiaBefore;
    stampedInARow = result == kEarlier ? 0 : stampedInARow + 1;
  }
  EXPECT_EQ(stampedInARow, kStampsToEnd)
      << "the program never stamped under any limit up to " << kMost / 1024
      << " KiB";
}

}  // namespace
