// A full disk when the game saves: the save fails, the old settings file stays as it was, the
// game goes on to the end of its run, and once there is room again the progress reaches the disk.
// The data folder is a 64 KiB tmpfs filled up when the process may mount one (root); otherwise a
// file size limit on the game process makes its writes fail the same way. Runs only under
// ./test --long (TC_LONG=1).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "platform/store/SettingsFormat.h"
#include "support/TempDir.h"
#include "support/game/GameProcess.h"

namespace tc::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::map<std::string, int> readSettings(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::map<std::string, int> values;
  std::string error;
  EXPECT_TRUE(SettingsFormat::decode(ss.str(), values, error)) << file << ": " << error;
  return values;
}

/// Makes writes in the data folder fail, and lets them succeed again.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir_);
    // TC_FULLDISK_LIMIT=1 takes the file size limit even where a tmpfs could be mounted.
    mounted_ = ::geteuid() == 0 && !std::getenv("TC_FULLDISK_LIMIT") &&
               ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  const char* how() const { return mounted_ ? "a full 64 KiB tmpfs" : "a file size limit"; }

  /// Before the game starts: fills the file system to the last byte.
  void fill() {
    if (!mounted_) return;
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
    filler.close();
    std::ofstream tail(dir_ / "filler-tail", std::ios::binary);
    while (tail.put('x') && tail.flush()) {
    }
  }
  /// Once the game runs: without a tmpfs, no file of the game may grow past one byte.
  void limit(pid_t pid) {
    if (mounted_) return;
    // Only the soft limit: raising it again needs no privilege.
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &saved_), 0) << std::strerror(errno);
    const rlimit one{1, saved_.rlim_max};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &one, nullptr), 0) << std::strerror(errno);
  }
  void makeRoom(pid_t pid) {
    if (mounted_) {
      fs::remove(dir_ / "filler");
      fs::remove(dir_ / "filler-tail");
    } else {
      ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &saved_, nullptr), 0) << std::strerror(errno);
    }
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
  rlimit saved_{};
};

TEST(FullDiskTest, FailedSaveKeepsTheOldFileAndTheGameGoesOn) {
  if (!longRunsEnabled()) GTEST_SKIP() << "a long run: ./test --long";
  TempDir root;
  const fs::path data = root.path() / "data";
  FullDisk disk(data);
  const fs::path script = root.path() / "complete.txt";
  std::ofstream(script) << "at 0.3 call GamePlayManager.LevelComplete\n";

  // Level 3 completed with room to spare.
  {
    GameProcess game(
        {"--level", "3", "--seconds", "1", "--script", script.string(), "--data-dir", data.string()});
    ASSERT_EQ(game.wait(), 0);
  }
  ASSERT_EQ(readSettings(data / "settings.dat").at("unlockedLevels"), 4);

  // Level 4 completed on a full disk: it unlocks level 5 and the first bike, and saves both.
  disk.fill();
  GameProcess game(
      {"--level", "4", "--seconds", "120", "--script", script.string(), "--data-dir", data.string()});
  disk.limit(game.pid());
  const auto failed = game.waitFor("log", "text", "save failed", Clock::now() + std::chrono::seconds(120));
  ASSERT_TRUE(failed) << "no failed save reported with " << disk.how();
  const auto old = readSettings(data / "settings.dat");
  EXPECT_EQ(old.at("unlockedLevels"), 4) << "the old file changed";
  EXPECT_EQ(old.count("car1"), 0u) << "the old file changed";
  EXPECT_FALSE(fs::exists(data / "settings.dat.tmp")) << "a failed save left its temporary file";

  disk.makeRoom(game.pid());
  EXPECT_EQ(game.wait(), 0) << "the game did not finish its run";
  const double failedAt = failed->value("t", 0.0);
  ASSERT_FALSE(game.lines().empty());
  EXPECT_GT(game.lines().back().value("t", 0.0), failedAt + 60)
      << "the game stopped soon after the failed save";
  const auto saved = readSettings(data / "settings.dat");
  EXPECT_EQ(saved.at("unlockedLevels"), 5) << "progress did not reach the disk once there was room";
  EXPECT_EQ(saved.count("car1") ? saved.at("car1") : 0, 1);
  std::cout << "[ figures  ] with " << disk.how() << ": save failed at t=" << failedAt
            << " s, run went on to t=" << game.lines().back().value("t", 0.0)
            << " s, progress saved afterwards\n";
}

}  // namespace
}  // namespace tc::test
