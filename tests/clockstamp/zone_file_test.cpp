// The system's zone file as the program judges it, in-process through the
// fault-injecting table: the C library reports UTC (as it does for a system
// set to UTC, and for a zone file it could not load), and the zone-file calls
// see a file of the test's making. The program must stamp only when that file
// is one a loader would load and says UTC throughout, its rule for later
// times included; a file the C library would hang or crash on is not handed
// to it at all.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clockstamp/clockstamp.h"
#include "stamp_fault_calls.h"
#include "stamp_test_os.h"
#include "tests/support/test_os.h"
#include "zone_file_bytes.h"

namespace {

const std::string kEarlier = "earlier contents, not a stamp";
constexpr char kZoneName[] = "zone";

// What the C library reports for the system's zone when it says UTC: the
// minute 42, offset 0, the name "UTC" (or none, after memory ran out).
SystemClockReading UtcReading(const char* zoneName) {
  SystemClockReading reading;
  reading.calendar = {2033, 7, 5, 16, 11, 42, 9, 500};
  reading.yearFits = true;
  reading.zoneName = zoneName;
  reading.standardName = zoneName;
  reading.daylightName = zoneName;
  return reading;
}

enum class Placed { kFile, kMissing, kFifo, kFolder };

struct ZoneCase {
  const char* name;
  Placed placed;
  ZoneFileShape shape;
  bool stamped;
  // The C library is never asked to load the file.
  bool notLoaded = false;
  // Bytes placed in place of the shape's, when given.
  const char* rawBytes = nullptr;
};

void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.name; }

ZoneFileShape Utc(void (*change)(ZoneFileShape&)) {
  ZoneFileShape shape = UtcZone();
  change(shape);
  return shape;
}

const ZoneCase kZoneCases[] = {
    {"UtcVersion2", Placed::kFile, UtcZone(), true},
    {"UtcVersion1", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.version = '\0'; }), true},
    {"UtcVersion3", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.version = '3'; }), true},
    {"UtcWithEmptyRule", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.footer = ""; }), true},
    {"UtcRuleInBrackets", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.footer = "<+00>-00:00"; }), true},
    {"UtcWithTransitionsAndIndicators", Placed::kFile,
     Utc([](ZoneFileShape& s) {
       s.types = {ZoneType{0, 0, 0}, ZoneType{0, 1, 0}};
       s.transitionTypes = {0, 1, 0};
       s.standardIndicators = 2;
       s.utIndicators = 2;
       s.leapSeconds = 1;
     }),
     true},
    {"NoZoneFile", Placed::kMissing, {}, true},
    {"India", Placed::kFile, IndiaZone(), false},
    {"UtcTypesIndiaRule", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.footer = "IST-5:30"; }), false},
    {"UtcTypesRuleWithDaylightTime", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.footer = "UTC0BST,M3.5.0/1,M10.5.0"; }),
     false},
    {"UtcTypesRuleWithoutOffset", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.footer = "UTC"; }), false},
    {"SecondTypeIndia", Placed::kFile, Utc([](ZoneFileShape& s) {
       s.types.push_back(ZoneType{19800, 0, 0});
       s.transitionTypes = {1};
     }),
     false},
    {"MoreStandardIndicatorsThanTypes", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.standardIndicators = 2; }), false},
    {"MoreUtIndicatorsThanTypes", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.utIndicators = 2; }), false},
    {"TransitionToAMissingType", Placed::kFile, Utc([](ZoneFileShape& s) {
       s.transitionTypes = {0, 1};
     }),
     false},
    {"DaylightFlagNeitherZeroNorOne", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.types[0].isDst = 2; }), false},
    {"AbbreviationPastTheNames", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.types[0].nameIndex = 4; }), false},
    {"MoreTypesThanAnIndexReaches", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.types.assign(257, ZoneType{}); }), false},
    {"LastSectionCutShort", Placed::kFile, Utc([](ZoneFileShape& s) {
       s.version = '\0';
       s.utIndicators = 1;
       s.cutShortBy = 1;
     }),
     false},
    {"NoRule", Placed::kFile, Utc([](ZoneFileShape& s) { s.footer.reset(); }),
     false},
    {"RuleNotEnded", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.cutShortBy = 1; }), false},
    {"NotAZoneFile",
     Placed::kFile,
     {},
     false,
     true,
     "no zone file, just text\n"},
    {"Version2WithoutTypes", Placed::kFile,
     Utc([](ZoneFileShape& s) { s.types.clear(); }), false, true},
    {"Version1WithoutTypes", Placed::kFile, Utc([](ZoneFileShape& s) {
       s.version = '\0';
       s.types.clear();
     }),
     false, true},
    {"Fifo", Placed::kFifo, {}, false, true},
    {"Folder", Placed::kFolder, {}, false, true},
};

// The ways TZ leaves the choice to the system's zone file.
const std::vector<std::optional<std::string>> kSystemZoneSettings = {
    std::nullopt, ":/etc/localtime", "/etc/localtime"};

// Runs where the local time comes from a zone file, and gives TZ back as it
// was after the test.
class ZoneSettingTest : public StampFaultTest {
 protected:
  void SetUp() override {
    StampFaultTest::SetUp();
    if (!LocalTimeComesFromAZoneFile()) {
      GTEST_SKIP() << "this system keeps its time zone in its settings, not "
                      "in a zone file";
    }
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) savedTz_ = tz;
  }
  void TearDown() override {
    SetTimeZoneSetting(savedTz_ ? savedTz_->c_str() : nullptr);
    StampFaultTest::TearDown();
  }

 private:
  std::optional<std::string> savedTz_;
};

class ZoneFileTrustTest : public ZoneSettingTest,
                          public ::testing::WithParamInterface<ZoneCase> {
 protected:
  // Puts the zone in place of the system's zone file.
  bool PlaceZone() {
    const ZoneCase& c = GetParam();
    switch (c.placed) {
      case Placed::kFile:
        WriteBytes(kZoneName,
                   c.rawBytes != nullptr ? c.rawBytes : ZoneFileBytes(c.shape));
        return true;
      case Placed::kMissing:
        return true;
      case Placed::kFifo:
        return testos::MakeFifo(kZoneName);
      case Placed::kFolder:
        return std::filesystem::create_directory(kZoneName);
    }
    return false;
  }
};

TEST_P(ZoneFileTrustTest, IsTrustedForUtcOnlyWhenItLoadsAndSaysUtc) {
  if (!PlaceZone()) GTEST_SKIP() << "the zone cannot be placed here";
  const std::string zonePath = (Dir() / kZoneName).string();
  for (const auto& setting : kSystemZoneSettings) {
    for (const char* name : {"UTC", static_cast<const char*>(nullptr)}) {
      SCOPED_TRACE("TZ " + setting.value_or("unset") + ", zone named " +
                   (name != nullptr ? name : "nothing"));
      SetTimeZoneSetting(setting ? setting->c_str() : nullptr);
      StampFaultReset();
      StampFaultZoneFileAt(zonePath);
      StampFaultReplaceClockReading(UtcReading(name));
      WriteBytes(kStampName, kEarlier);

      EXPECT_EQ(RunClockstamp(), 0);
      EXPECT_EQ(ReadBytes(kStampName),
                GetParam().stamped ? Utf16Le("42") : kEarlier);
      if (GetParam().notLoaded) {
        EXPECT_EQ(StampFaultCalls(StampCall::kReadClock), 0u)
            << "the C library was left to load the file";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneFileTrustTest,
                         ::testing::ValuesIn(kZoneCases),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) {
                           return std::string(info.param.name);
                         });

// The zone file's open and each of its reads, interrupted once in turn: each
// is made again, and a UTC zone is still stamped.
TEST_F(ZoneSettingTest, InterruptedZoneCallsAreMadeAgain) {
  if (kStampTestCodes.interrupted == 0) {
    GTEST_SKIP() << "no call of this system is ended by a signal";
  }
  WriteBytes(kZoneName, ZoneFileBytes(UtcZone()));
  SetTimeZoneSetting(nullptr);
  for (const StampCall kind : {StampCall::kOpenZoneFile, StampCall::kReadAt}) {
    for (std::uint32_t nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(StampCallName(kind)) + " call " +
                   std::to_string(nth));
      StampFaultReset();
      StampFaultZoneFileAt((Dir() / kZoneName).string());
      StampFaultReplaceClockReading(UtcReading("UTC"));
      WriteBytes(kStampName, kEarlier);
      StampFaultFailNth(kind, nth, kStampTestCodes.interrupted);
      EXPECT_EQ(RunClockstamp(), 0);
      EXPECT_EQ(ReadBytes(kStampName), Utf16Le("42"));
      if (StampFaultsFired(kind) == 0) break;
    }
  }
}

}  // namespace
