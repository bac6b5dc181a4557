#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // No test opens the desktop's browser: addresses go to a recorder unless a test (or the run)
  // names a launcher of its own.
  setenv("TC_URL_LAUNCHER", TC_SOURCE_DIR "/tests/support/url_recorder.sh", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
