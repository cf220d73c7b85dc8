// The fixture of the tests that use the engine: the test frame with the
// engine's tables made for each test and given back after it.
#pragma once

#include <gtest/gtest.h>

#include "engine/fft_engine.h"
#include "tests/support/test_env.h"

class EngineFrameTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(InitFftTables());
  }
  void TearDown() override {
    ReleaseFftTables();
    FrameTest::TearDown();
  }
};
