// Building the transform tables: the five buffers, the twiddle values, what a
// failed request leaves behind, and calls made before the tables exist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "engine/fft_engine.h"
#include "engine/fft_engine_internal.h"
#include "platform/platform.h"
#include "tests/support/test_env.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
// The double nearest pi/65536, written out so the test does not derive it
// the way the code does.
constexpr double kTwiddleStep = 4.7936899621426287e-05;

// Records every local-memory request and release that passes through the
// platform while it is alive, forwarding to the table it replaced.
struct LocalRequest {
  std::size_t bytes;
  bool zeroed;
  void* block;
};
std::vector<LocalRequest> gRequests;
std::set<void*> gLiveBlocks;
const PlatformCalls* gForward = nullptr;

void* TrackedAlloc(std::size_t bytes, bool zeroed) {
  void* block = gForward->localAlloc(bytes, zeroed);
  gRequests.push_back({bytes, zeroed, block});
  if (block != nullptr) gLiveBlocks.insert(block);
  return block;
}

void TrackedFree(void* block) {
  gLiveBlocks.erase(block);
  gForward->localFree(block);
}

class LocalMemoryTracker {
 public:
  LocalMemoryTracker() {
    gRequests.clear();
    gLiveBlocks.clear();
    gForward = &PlatformCurrent();
    calls_ = *gForward;
    calls_.localAlloc = TrackedAlloc;
    calls_.localFree = TrackedFree;
    previous_ = PlatformInstall(&calls_);
  }
  ~LocalMemoryTracker() { PlatformInstall(previous_); }
  LocalMemoryTracker(const LocalMemoryTracker&) = delete;
  LocalMemoryTracker& operator=(const LocalMemoryTracker&) = delete;

 private:
  PlatformCalls calls_{};
  const PlatformCalls* previous_ = nullptr;
};

class FftTablesTest : public FrameTest {
 protected:
  void TearDown() override {
    ReleaseFftTables();
    FrameTest::TearDown();
  }
};

TEST_F(FftTablesTest, BuildsFiveUnclearedBuffersAndDirectTwiddles) {
  {
    LocalMemoryTracker tracker;
    ASSERT_TRUE(InitFftTables());
    ASSERT_EQ(gRequests.size(), 5u);
    // The fifth holds the kernels' tables for every size: the six twiddle
    // runs of each span 8..65536 and the weights of each size 1..65536, in
    // groups of eight (spans 8..32 and sizes 1..4 fill one group each);
    // then for each size of odd*2^m points up to 10240, odd = 3, 5, 9,
    // m = 9..11, the 2*odd doubles of weights per 2^m and the roots of the
    // first radix step, R = 5 for 5, else 3: 2(R-1)*odd/R per 2^m.
    const std::size_t stepDoubles = 6 * (32768 - 16) + 3 * 48;
    const std::size_t weightDoubles = 2 * (131072 - 8) + 3 * 16;
    const std::size_t mixedDoubles =
        (6 + 4 + 10 + 8) * (512 + 1024 + 2048) + (18 + 12) * (512 + 1024);
    const std::size_t planBytes =
        8 * (stepDoubles + weightDoubles + mixedDoubles);
    const std::size_t expectedBytes[] = {2 * kMiB, 2 * kMiB, kMiB, 2 * kMiB,
                                         planBytes};
    const FftEngineBuffers& engine = FftProcessEngine().buffers;
    const void* const buffers[] = {engine.SpectrumA(), engine.SpectrumB(),
                                   engine.Twiddles(), engine.Work(),
                                   engine.PlanTables()};
    // Each buffer starts on the first cache-line boundary of its block,
    // which has room for that much more.
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(gRequests[i].bytes, expectedBytes[i] + 63) << "request " << i;
      EXPECT_FALSE(gRequests[i].zeroed) << "request " << i;
      const auto block = reinterpret_cast<std::uintptr_t>(gRequests[i].block);
      const auto buffer = reinterpret_cast<std::uintptr_t>(buffers[i]);
      EXPECT_EQ(buffer % 64, 0u) << "request " << i;
      EXPECT_TRUE(buffer >= block && buffer - block < 64) << "request " << i;
    }
  }
  EXPECT_EQ(FftMaxSize(), 131072);

  // Each entry is cos and sin of its own angle i * step: a recurrence would
  // drift away from these by many units in the last place.
  const std::span<const FftComplex> twiddles = FftTwiddleTable();
  ASSERT_EQ(twiddles.size(), 65536u);
  EXPECT_EQ(twiddles.data(), FftProcessEngine().buffers.Twiddles());
  std::int32_t mismatches = 0;
  for (std::int32_t i = 0; i < 65536; ++i) {
    const double theta = i * kTwiddleStep;
    if (twiddles[i].re != std::cos(theta) ||
        twiddles[i].im != std::sin(theta)) {
      if (++mismatches <= 5) ADD_FAILURE() << "twiddle " << i;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(Records().empty());
}

TEST_F(FftTablesTest, FailedRequestLeavesNothingBehind) {
  for (std::uint32_t failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(testing::Message() << "request " << failing << " fails");
    FaultReset();
    FaultFailNth(FaultCall::kLocalAlloc, failing, 8);
    LocalMemoryTracker tracker;

    EXPECT_FALSE(InitFftTables());

    EXPECT_EQ(gRequests.size(), 5u) << "all five are requested first";
    EXPECT_TRUE(gLiveBlocks.empty()) << "an obtained buffer was not freed";
    const FftEngineBuffers& engine = FftProcessEngine().buffers;
    EXPECT_EQ(engine.SpectrumA(), nullptr);
    EXPECT_EQ(engine.SpectrumB(), nullptr);
    EXPECT_EQ(engine.Twiddles(), nullptr);
    EXPECT_EQ(engine.Work(), nullptr);
    EXPECT_EQ(engine.PlanTables(), nullptr);
    EXPECT_TRUE(FftTwiddleTable().empty());
    EXPECT_EQ(FftMaxSize(), 0);
  }
  EXPECT_TRUE(Records().empty());
}

TEST_F(FftTablesTest, CallsBeforeTheTablesAreRefused) {
  ASSERT_EQ(FftMaxSize(), 0);
  const FftDigit a[] = {9, 9};
  std::vector<FftDigit> out(4, 77);

  EXPECT_FALSE(MulUseFFT(a, 2, a, 2, out.data(), 4));
  EXPECT_FALSE(MulUseFFT(a, 0, a, 0, out.data(), 4));
  EXPECT_FALSE(SquareUseFFT(a, 1, out.data(), 4));

  EXPECT_EQ(out, std::vector<FftDigit>(4, 77));
  const LogRecord tooBig =
      ErrorRecord(u"Error:FFT Size is too big in MulUseFFT");
  EXPECT_EQ(Records(), std::vector<LogRecord>(3, tooBig));
}

}  // namespace
