/*
 * Exercises the settings store through its public calls and through the bytes it leaves on disk. A
 * test writes values, saves them by save(), tick() or onQuit(), then opens another store on the
 * same folder or parses the files directly. The files work as a set: settings.dat holds the latest
 * save, settings.dat.bak the one before it, settings.dat.tmp exists while a save is under way, and
 * damaged files move to numbered names. Loading happens in the constructor, so files must be
 * planted before a store is built.
 */
#include "platform/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <vector>

#include "StoreTestDir.h"
#include "platform/store/SettingsFormat.h"

namespace tc {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::StoreTestDir;
using test::writeFile;

struct LogLine {
  std::string level, text;
};

/// A store whose observers record into vectors.
struct Recorded {
  // The log has to stay above the store: members are built in order, and the store's constructor
  // may already log what it found on disk.
  std::vector<LogLine> log;
  std::vector<std::pair<std::string, int>> sets;
  int flushes = 0;
  SettingsStore store;

  // The callbacks capture this, so a Recorded must stay where it was built; a copy or a move would
  // leave them writing to the old object.
  explicit Recorded(const fs::path& dir)
      : store(dir, [this](const std::string& level, const std::string& text) {
          log.push_back({level, text});
        }) {
    // Attached after construction, so sets and flushes count only what a test does, not the
    // loading.
    store.onSet = [this](const std::string& key, int value) { sets.emplace_back(key, value); };
    store.onFlush = [this] { ++flushes; };
  }
  std::vector<LogLine> errors() const {
    std::vector<LogLine> out;
    for (const auto& line : log) {
      if (line.level == "error") out.push_back(line);
    }
    return out;
  }
};

// Reads a file without opening a store, so nothing is moved aside or repaired by looking. A file
// that does not parse fails the test but still returns a map, and at() on a missing key then
// throws.
std::map<std::string, int> fileValues(const fs::path& path) {
  std::map<std::string, int> values;
  std::string error;
  EXPECT_TRUE(SettingsStore::parse(readFile(path), values, error)) << path << ": " << error;
  return values;
}

TEST(SettingsStore, ValuesSurviveANewInstance) {
  StoreTestDir dir;
  const fs::path data = dir / "nested/data";  // created on demand
  {
    Recorded first(data);
    EXPECT_TRUE(first.log.empty());
    EXPECT_FALSE(first.store.hasKey("unlockedLevels"));
    EXPECT_EQ(first.store.getInt("unlockedLevels"), 0);
    EXPECT_EQ(first.store.getInt("unlockedLevels", 1), 1);
    first.store.setInt("unlockedLevels", 5);
    // The key holds a space, '=', '%' and a line break, and the value is the smallest int; both
    // must come back unchanged from the file.
    first.store.setInt("a key=with %odd\nbytes", INT_MIN);
    first.store.setInt("zero", 0);
    EXPECT_EQ(first.store.getInt("unlockedLevels", 1), 5);
    EXPECT_TRUE(first.store.save());
    EXPECT_EQ(first.flushes, 1);
    EXPECT_FALSE(first.store.hasPendingWrites());
  }
  Recorded second(data);
  EXPECT_TRUE(second.log.empty());
  EXPECT_EQ(second.store.getInt("unlockedLevels", 1), 5);
  EXPECT_EQ(second.store.getInt("a key=with %odd\nbytes", 9), INT_MIN);
  EXPECT_TRUE(second.store.hasKey("zero"));
  // A stored zero is not a missing key: the fallback 9 must not replace it.
  EXPECT_EQ(second.store.getInt("zero", 9), 0);
  EXPECT_FALSE(second.store.hasKey("missing"));
}

TEST(SettingsStore, ReportsEveryWriteAndExplicitSave) {
  StoreTestDir dir;
  Recorded r(dir.path());
  r.store.setInt("car1", 1);
  r.store.setInt("car1", 1);  // unchanged values are still reported
  r.store.setInt("privacy", 1);
  EXPECT_TRUE(r.store.save());
  EXPECT_TRUE(r.store.save());  // nothing new: succeeds without rewriting
  const std::vector<std::pair<std::string, int>> expected = {{"car1", 1}, {"car1", 1}, {"privacy", 1}};
  EXPECT_EQ(r.sets, expected);
  EXPECT_EQ(r.flushes, 2);
}

TEST(SettingsStore, SavesUnflushedWritesByItselfWithinTwoSeconds) {
  StoreTestDir dir;
  Recorded r(dir.path());
  // This tick gives the store a clock reading before the write, so the two seconds are counted
  // from 10.0.
  r.store.tick(10.0);
  r.store.setInt("unlockedLevels", 1);
  r.store.tick(10.1);
  EXPECT_FALSE(fs::exists(r.store.filePath())) << "a single write must not cost a save every frame";
  EXPECT_TRUE(r.store.hasPendingWrites());
  // Steps at 60 frames a second from 10.1 up to 12.0, so the save must have happened by the last
  // frame, two seconds after the first tick.
  for (double t = 10.1; t <= 12.0; t += 1.0 / 60) r.store.tick(t);
  EXPECT_FALSE(r.store.hasPendingWrites());
  EXPECT_EQ(fileValues(r.store.filePath()).at("unlockedLevels"), 1);
  EXPECT_EQ(r.flushes, 0) << "the store's own save is not an explicit save";
}

TEST(SettingsStore, AutosaveCopesWithAClockThatStartsOver) {
  StoreTestDir dir;
  Recorded r(dir.path());
  r.store.tick(500.0);
  r.store.setInt("k", 1);
  // The clock drops from 500 to 0 with a write pending. A save time worked out from the old clock
  // would lie some 500 seconds ahead, so the store must start its wait again.
  r.store.tick(0.0);
  r.store.tick(2.0);
  EXPECT_FALSE(r.store.hasPendingWrites());
}

TEST(SettingsStore, QuittingSavesPendingWrites) {
  StoreTestDir dir;
  {
    Recorded r(dir.path());
    r.store.setInt("entryCheck", 3);
    r.store.onQuit();
    // Saving on quit is the store's own doing, so like the autosave it does not count as a flush.
    EXPECT_EQ(r.flushes, 0);
  }
  EXPECT_EQ(SettingsStore(dir.path()).getInt("entryCheck"), 3);
}

TEST(SettingsStore, KeepsThePreviousGoodFileAsBackup) {
  StoreTestDir dir;
  SettingsStore store(dir.path());
  store.setInt("n", 1);
  ASSERT_TRUE(store.save());
  // The first save finds no earlier file, so there is nothing to keep as a backup yet.
  EXPECT_FALSE(fs::exists(store.backupPath()));
  store.setInt("n", 2);
  ASSERT_TRUE(store.save());
  EXPECT_EQ(fileValues(store.filePath()).at("n"), 2);
  EXPECT_EQ(fileValues(store.backupPath()).at("n"), 1);
  EXPECT_FALSE(fs::exists(dir / "settings.dat.tmp"));
}

/// Saves n=1 then n=2, so the main file holds 2 and the backup 1.
void writeMainAndBackup(const fs::path& dir) {
  SettingsStore store(dir);
  store.setInt("n", 1);
  ASSERT_TRUE(store.save());
  store.setInt("n", 2);
  ASSERT_TRUE(store.save());
}

TEST(SettingsStore, DamagedFileIsReportedOnceKeptAsideAndTheBackupUsed) {
  struct Case {
    std::string name;
    std::string (*damage)(std::string);
  };
  const Case cases[] = {
      {"truncated", [](std::string s) { return s.substr(0, s.size() / 2); }},
      {"bit flipped", [](std::string s) { return s.back() = static_cast<char>(s.back() ^ 0x04), s; }},
      {"empty", [](std::string) { return std::string(); }},
      {"garbage",
       [](std::string) {
         using namespace std::string_literals;
         // The s suffix keeps the two zero bytes, where a conversion from a plain char pointer
         // would stop at the first. The literal is split after \x7f because E is a hex digit and
         // would be read as part of the escape.
         return "\x7f"
                "ELF\x02\x01\x01\0\0 not settings at all\n"s;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreTestDir dir;
    writeMainAndBackup(dir.path());
    // The main file holds n=2 and the backup n=1, so the value loaded below tells which of them
    // was used.
    const std::string damaged = c.damage(readFile(dir / "settings.dat"));
    writeFile(dir / "settings.dat", damaged);

    Recorded r(dir.path());
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].level, "error");
    EXPECT_NE(r.log[0].text.find((dir / "settings.dat").string()), std::string::npos) << r.log[0].text;
    EXPECT_NE(r.log[0].text.find("backup"), std::string::npos) << r.log[0].text;
    EXPECT_EQ(r.store.getInt("n"), 1);
    EXPECT_EQ(readFile(dir / "settings.dat.damaged-1"), damaged);
    // The damaged file is moved, not copied, so there is no main file until the next save.
    EXPECT_FALSE(fs::exists(dir / "settings.dat"));
    EXPECT_TRUE(r.store.takeDamageReport()) << "for analytics, once consent allows";
    // Taking the report clears it, so one damaged file gives one report.
    EXPECT_FALSE(r.store.takeDamageReport());

    // Once set aside, the damage is not reported again, and the next saves restore a good pair.
    r.store.setInt("n", 3);
    ASSERT_TRUE(r.store.save());
    // With the main file gone, the save has nothing to turn into a backup, and the good backup
    // with n=1 stays.
    EXPECT_EQ(fileValues(dir / "settings.dat.bak").at("n"), 1);
    Recorded again(dir.path());
    EXPECT_TRUE(again.log.empty());
    EXPECT_FALSE(again.store.takeDamageReport());
    EXPECT_EQ(again.store.getInt("n"), 3);
  }
}

TEST(SettingsStore, DamagedFilesAreNeverOverwritten) {
  StoreTestDir dir;
  writeFile(dir / "settings.dat.damaged-1", "earlier damage");
  writeFile(dir / "settings.dat", "fresh damage");
  Recorded r(dir.path());
  // The name ending in -1 is taken, so the store must go on to the next free number.
  EXPECT_EQ(r.errors().size(), 1u);
  EXPECT_EQ(readFile(dir / "settings.dat.damaged-1"), "earlier damage");
  EXPECT_EQ(readFile(dir / "settings.dat.damaged-2"), "fresh damage");
  EXPECT_NE(r.log.at(0).text.find("settings.dat.damaged-2"), std::string::npos);
}

TEST(SettingsStore, DamagedFileWithoutUsableBackupGivesDefaults) {
  StoreTestDir dir;
  writeFile(dir / "settings.dat", "junk");
  {
    Recorded r(dir.path());
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_NE(r.log[0].text.find("defaults"), std::string::npos);
    EXPECT_FALSE(r.store.hasKey("n"));
  }
  // The folder still holds settings.dat.damaged-1 from the first round, but the backup's damaged
  // copies are numbered on their own and start at 1.
  writeFile(dir / "settings.dat", "junk again");
  writeFile(dir / "settings.dat.bak", "junk backup");
  Recorded r(dir.path());
  EXPECT_EQ(r.errors().size(), 2u) << "one line for each damaged file";
  EXPECT_EQ(readFile(dir / "settings.dat.bak.damaged-1"), "junk backup");
  EXPECT_FALSE(r.store.hasKey("n"));
}

TEST(SettingsStore, MissingMainFileFallsBackToTheBackup) {
  StoreTestDir dir;
  writeMainAndBackup(dir.path());
  fs::remove(dir / "settings.dat");
  Recorded r(dir.path());
  // Only error lines are ruled out here; the store may still log the fallback at another level.
  EXPECT_TRUE(r.errors().empty());
  EXPECT_EQ(r.store.getInt("n"), 1);
}

TEST(SettingsStore, FailedSaveKeepsTheOldFileAndTheValues) {
  StoreTestDir dir;
  writeMainAndBackup(dir.path());
  const std::string mainBefore = readFile(dir / "settings.dat");
  const std::string backupBefore = readFile(dir / "settings.dat.bak");
  // A directory where the temporary file must go makes every save fail, even for root.
  fs::create_directories(dir / "settings.dat.tmp/blocker");

  Recorded r(dir.path());
  r.store.setInt("n", 7);
  EXPECT_FALSE(r.store.save());
  // A failed save counts as a flush too: the observer hears of the request, not of its success.
  EXPECT_EQ(r.flushes, 1);
  ASSERT_EQ(r.errors().size(), 1u);
  EXPECT_NE(r.errors()[0].text.find("settings.dat.tmp"), std::string::npos) << r.errors()[0].text;
  EXPECT_FALSE(r.store.save());
  EXPECT_EQ(r.errors().size(), 2u) << "one report per failure";
  EXPECT_EQ(r.store.getInt("n"), 7);
  EXPECT_TRUE(r.store.hasPendingWrites());
  EXPECT_EQ(readFile(dir / "settings.dat"), mainBefore);
  EXPECT_EQ(readFile(dir / "settings.dat.bak"), backupBefore);

  // Automatic retries back off instead of failing every frame.
  const std::size_t before = r.errors().size();
  // Plays 1201 frames over 20 seconds. Retrying on each frame would log over a thousand errors;
  // the bounds below allow two to six, so retries must lie seconds apart.
  for (int frame = 0; frame <= 60 * 20; ++frame) r.store.tick(frame / 60.0);
  EXPECT_GE(r.errors().size(), before + 2);
  EXPECT_LE(r.errors().size(), before + 6);

  fs::remove_all(dir / "settings.dat.tmp");
  EXPECT_TRUE(r.store.save());
  EXPECT_EQ(fileValues(dir / "settings.dat").at("n"), 7);
  // The failed attempts must not have touched the backup chain: the first save that works turns
  // the old main file, n=2, into the backup.
  EXPECT_EQ(fileValues(dir / "settings.dat.bak").at("n"), 2);
}

TEST(SettingsStore, UnusableDataDirectoryLeavesAWorkingInMemoryStore) {
  StoreTestDir dir;
  writeFile(dir / "not-a-dir", "a file");
  // The path names a plain file, so no folder can be made there. The constructor must report that
  // and not throw.
  Recorded r(dir / "not-a-dir");
  ASSERT_EQ(r.errors().size(), 1u);
  EXPECT_NE(r.errors()[0].text.find("data directory"), std::string::npos);
  r.store.setInt("k", 4);
  EXPECT_FALSE(r.store.save());
  EXPECT_EQ(r.store.getInt("k"), 4);
  EXPECT_EQ(readFile(dir / "not-a-dir"), "a file");
}

// Links planted at the temporary file or the file itself are replaced, never written through; a
// FIFO or a device as the settings file is reported and the defaults used, without waiting on it.
TEST(SettingsStore, LinksAndSpecialFilesInTheDataFolderAreNotFollowed) {
  StoreTestDir dir;
  writeFile(dir / "victim", "precious");
  fs::create_symlink(dir / "victim", dir / "settings.dat.tmp");
  // Reading /dev/zero does not end, so a store that followed this link while loading would hang or
  // run out of memory.
  fs::create_symlink("/dev/zero", dir / "settings.dat");
  {
    SettingsStore store(dir.path());
    EXPECT_EQ(store.getInt("n", 7), 7);
    store.setInt("n", 1);
    ASSERT_TRUE(store.save());
    store.setInt("n", 2);
    ASSERT_TRUE(store.save());
  }
  EXPECT_EQ(readFile(dir / "victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir / "settings.dat"));
  EXPECT_EQ(SettingsStore(dir.path()).getInt("n", 0), 2);

  fs::remove(dir / "settings.dat");
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // plain open would hang the test.
  ASSERT_EQ(::mkfifo((dir / "settings.dat").c_str(), 0600), 0);
  std::vector<std::string> logged;
  SettingsStore store(dir.path(),
                      [&](const std::string&, const std::string& text) { logged.push_back(text); });
  // The second save above left n=1 in the backup, and the FIFO replaced only the main file.
  EXPECT_EQ(store.getInt("n", 0), 1) << "the backup is used";
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged[0].find("settings.dat: not a regular file"), std::string::npos) << logged[0];
}

}  // namespace
}  // namespace tc
