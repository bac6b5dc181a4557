/*
 * Checks that a folder's lock has one holder at a time, that a different folder can be locked
 * meanwhile, that releasing frees it, and that a failure is told apart from a lock already held,
 * with the file's path in the error text.
 */
#include "platform/store/DataDirLock.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tc {
namespace {

// flock belongs to the open file, so two locks in one process contend as two processes do.
TEST(DataDirLock, OneHolderPerFolderUntilReleased) {
  const std::string dir = ::testing::TempDir() + "/lock_test/data";
  std::filesystem::remove_all(dir);
  std::string error;
  DataDirLock first, second, elsewhere;
  ASSERT_EQ(first.acquire(dir, error), DataDirLock::Result::Acquired) << error;
  EXPECT_TRUE(std::filesystem::exists(dir + "/" + DataDirLock::kFileName));
  EXPECT_EQ(second.acquire(dir, error), DataDirLock::Result::Held);
  EXPECT_EQ(elsewhere.acquire(dir + "-other", error), DataDirLock::Result::Acquired) << error;
  first.release();
  EXPECT_EQ(second.acquire(dir, error), DataDirLock::Result::Acquired) << error;
}

TEST(DataDirLock, AFolderThatCannotBeMadeIsAFailureNamingTheFile) {
  DataDirLock lock;
  std::string error;
  // /proc refuses new folders even to root, so the failure does not depend on who runs the test.
  EXPECT_EQ(lock.acquire("/proc/no-such-folder/data", error), DataDirLock::Result::Failed);
  EXPECT_NE(error.find("/proc/no-such-folder/data/.lock"), std::string::npos) << error;
}

}  // namespace
}  // namespace tc
