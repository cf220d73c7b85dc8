// The fuzz targets' frame: scratch directory, log, pool, and the oracle.
#include "tests/fuzz/fuzz_frame.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "diagnostics/diag_log.h"
#include "storage/work_pool.h"
#include "tests/support/fault_platform.h"

namespace {

namespace fs = std::filesystem;

// Empty until the frame has started, so it doubles as the started flag.
std::string gScratch;

void StopFuzzFrame() {
  // Armed faults are cleared first so that none fires in the file calls of the teardown.
  FaultReset();
  ReleaseWorkPool();
  CloseDiagLog();
  std::error_code ignored;
  // The process steps out of the scratch directory before removing it; the error codes keep an
  // exit handler from throwing.
  fs::current_path(fs::temp_directory_path(), ignored);
  fs::remove_all(gScratch, ignored);
}

}  // namespace

void StartFuzzFrame() {
  if (!gScratch.empty()) return;
  std::string pattern = (fs::temp_directory_path() / "dffuzz-XXXXXX").string();
  // mkdtemp writes the real name over the X's, so pattern then holds the path.
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    FuzzFail("cannot make or enter a scratch directory");
  }
  gScratch = pattern;
  FaultPlatformInstall();
  PlatLocalTime wednesday{};
  wednesday.dayOfWeek = 3;
  FaultFixLocalTime(wednesday);
  FaultFixProgramPath(gScratch + "/Digitforge");
  OpenDiagLog();
  InitWorkPool();
  if (!WorkPoolReady()) FuzzFail("no working-memory pool");
  std::atexit(StopFuzzFrame);
}

std::vector<std::string> FuzzTempFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(gScratch)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Temp", 0) == 0 && name.size() == 12) names.push_back(name);
  }
  return names;
}

std::uint32_t FuzzSlotsTaken() {
  std::uint32_t taken = 0;
  // A slot counts once, however high its use count.
  for (std::uint8_t count : ViewWorkPool().useCount) taken += count != 0;
  return taken;
}

void FuzzFail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// An empty array gives carry 0 with *allZero true; {9, 10} leaves digits 0, 0 and carry 1, hence 1
// * 10^2.
std::int64_t CarryOut(std::vector<std::int64_t> digits, bool* allZero) {
  std::int64_t carry = 0;
  *allZero = true;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const std::int64_t value = digits[i] + carry;
    // Floor division, so that every digit left is 0..9.
    std::int64_t quotient = value / 10;
    // Division truncates toward zero: -3 gives quotient 0, lowered here to -1, so the digit is 7.
    if (value % 10 < 0) --quotient;
    const std::int64_t digit = value - 10 * quotient;
    carry = quotient;
    if (digit != 0) *allZero = false;
  }
  return carry;
}
