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
#include "zone_file_bytes.h"

namespace {

constexpr char kEarlier[] = "earlier contents, not a stamp";

// ---- Zone files

ZoneFileShape Changed(ZoneFileShape shape, void (*change)(ZoneFileShape&)) {
  change(shape);
  return shape;
}

const std::string kIndiaV1 = ZoneFileBytes(
    Changed(IndiaZone(), [](ZoneFileShape& s) { s.version = '\0'; }));
const std::string kIndiaV2 = ZoneFileBytes(IndiaZone());
const std::string kUtcV2 = ZoneFileBytes(UtcZone());
// UTC types under a rule for India: the C library that loads it gives the
// India minute; one that cannot load it gives UTC, which must not be stamped.
const std::string kUtcTypesIndiaRule = ZoneFileBytes(
    Changed(UtcZone(), [](ZoneFileShape& s) { s.footer = "IST-5:30"; }));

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
    // Shapes the C library refuses, and so counts as UTC, while every type
    // in them is UTC+0.
    {"UtcTypesTooManyIndicators",
     {SystemZoneKind::kFile,
      ZoneFileBytes(
          Changed(UtcZone(), [](ZoneFileShape& s) { s.utIndicators = 2; }))},
     Expect::kUntouched},
    {"UtcTypesTransitionToAMissingType",
     {SystemZoneKind::kFile, ZoneFileBytes(Changed(UtcZone(),
                                                   [](ZoneFileShape& s) {
                                                     s.transitionTypes = {0, 1};
                                                   }))},
     Expect::kUntouched},
    {"UtcTypesDaylightFlagTwo",
     {SystemZoneKind::kFile,
      ZoneFileBytes(
          Changed(UtcZone(), [](ZoneFileShape& s) { s.types[0].isDst = 2; }))},
     Expect::kUntouched},
    {"UtcTypesIndiaRule",
     {SystemZoneKind::kFile, kUtcTypesIndiaRule},
     Expect::kIndiaOrUntouched},
    // Shapes the C library mishandles: it waits on a FIFO for ever, and
    // crashes on a version 2 file without types.
    {"Fifo", {SystemZoneKind::kFifo, ""}, Expect::kUntouched},
    {"Version2WithoutTypes",
     {SystemZoneKind::kFile,
      ZoneFileBytes(
          Changed(UtcZone(), [](ZoneFileShape& s) { s.types.clear(); }))},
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
// and ends with 0, also for a zone whose types are UTC under a rule for
// India.
TEST_F(SystemZoneRun, AFailedAllocationNeverGivesTheUtcMinute) {
  if (!CanInjectFaults()) {
    GTEST_SKIP() << "allocations inside the program cannot be made to fail "
                    "here";
  }
  constexpr int kAllocations = 40;
  for (const std::string& contents : {kIndiaV2, kUtcTypesIndiaRule}) {
    const SystemZone india{SystemZoneKind::kFile, contents};
    for (const std::vector<std::string>& setting : kSystemZoneSettings) {
      for (int failing = 1; failing <= kAllocations; ++failing) {
        SCOPED_TRACE(SettingName(setting) + ", allocation " +
                     std::to_string(failing) + " fails" +
                     (contents == kIndiaV2 ? "" : ", UTC types"));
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
