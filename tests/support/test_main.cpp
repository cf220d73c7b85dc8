// The main of every Digitforge test program: the fault-injecting platform is
// installed for the whole run, and the tests run inside a scratch directory
// that is removed afterwards.
#include <gtest/gtest.h>

#include "tests/support/fault_platform.h"
#include "tests/support/test_env.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  FaultPlatformInstall();
  ScratchDir runDirectory;
  return RUN_ALL_TESTS();
}
