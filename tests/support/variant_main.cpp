// The test-only Digitforge variant: the program's start-up and entry function
// on the fault-injecting platform. Before start-up it reads DF_FAULTS, a
// comma-separated list of "<call>:<nth>:<error>[:p]" rules such as
// "localalloc:1:12", and arms them; ":p" makes the rule persistent (every
// call from the nth on fails). <call> is any name FaultCallName gives
// ("openfile", "readat", "writeat", "write", "delete", "copy", "mkdir", ...)
// or "smallslot"/"largeslot" for the pool's slot requests. The shipped
// program has none of this.
#include <cstdlib>
#include <cstring>
#include <string>

#include "program/entry.h"
#include "program/startup.h"
#include "storage/work_pool.h"
#include "tests/support/fault_platform.h"
#include "tests/support/slot_faults.h"

namespace {

void ArmRule(const std::string& rule) {
  const std::size_t a = rule.find(':');
  const std::size_t b = rule.find(':', a + 1);
  if (a == std::string::npos || b == std::string::npos) return;
  const std::size_t c = rule.find(':', b + 1);
  const std::string name = rule.substr(0, a);
  const auto nth = static_cast<std::uint32_t>(
      std::strtoul(rule.substr(a + 1, b - a - 1).c_str(), nullptr, 10));
  const auto error = static_cast<std::uint32_t>(
      std::strtoul(rule.substr(b + 1, c - b - 1).c_str(), nullptr, 10));
  const bool persistent = c != std::string::npos && rule.substr(c + 1) == "p";
  if (name == "smallslot") SlotFailNth(SlotKind::kSmall, nth, persistent);
  if (name == "largeslot") SlotFailNth(SlotKind::kLarge, nth, persistent);
  for (int k = 0; k < static_cast<int>(FaultCall::kCount); ++k) {
    const auto call = static_cast<FaultCall>(k);
    if (name == FaultCallName(call)) FaultFailNth(call, nth, error, persistent);
  }
}

void InstallTestVariantFaults() {
  FaultPlatformInstall();
  const char* rules = std::getenv("DF_FAULTS");
  if (rules == nullptr) return;
  std::string list = rules;
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t stop = list.find(',', start);
    if (stop == std::string::npos) stop = list.size();
    ArmRule(list.substr(start, stop - start));
    start = stop + 1;
  }
}

// Faults are armed, then start-up runs, in the one static initialiser of the
// variant, so that start-up itself meets them.
bool StartUpWithFaults() {
  InstallTestVariantFaults();
  return StartUpProgram();
}
const bool gPoolReady = StartUpWithFaults();

}  // namespace

int main() { return RunEntry(gPoolReady); }
