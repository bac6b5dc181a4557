#include "platform/sdk/AnalyticsJournal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/sdk/AnalyticsTestSupport.h"

namespace tc::sdk {
namespace {

using Entry = AnalyticsJournal::Entry;

std::vector<std::string> idsOf(const std::vector<Entry>& entries) {
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.id);
  return ids;
}

Entry event(const std::string& id) {
  return {id, R"({"category":"design","id":")" + id + R"("})"};
}

class AnalyticsJournalTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir.path() / "q" / "queue.jsonl"; }
  void write(const std::string& text) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  test::TempDir dir;
};

TEST_F(AnalyticsJournalTest, ReplaysEventsMinusRemovedOnesAcrossReopen) {
  {
    AnalyticsJournal journal(file());
    EXPECT_TRUE(journal.open().empty());
    journal.append({event("a"), event("b"), event("c")}, {});
    journal.append({event("d")}, {"a", "c", "unknown"});
  }
  AnalyticsJournal journal(file());
  EXPECT_EQ(idsOf(journal.open()), (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(journal.lineCount(), 2u) << "opening rewrites the file with the live events only";
}

TEST_F(AnalyticsJournalTest, SkipsGarbageAndATornLastLineAndAppendsCleanlyAfterwards) {
  write(event("a").json + "\n" + "not json at all\n" + "{\"unrelated\":1}\n" + "\x01\x02\n" +
        event("b").json + "\n" + R"({"remove":["a"]})" + "\n" + R"({"category":"design","id":"tor)");
  std::size_t skipped = 0;
  {
    AnalyticsJournal journal(file());
    EXPECT_EQ(idsOf(journal.open(&skipped)), (std::vector<std::string>{"b"}));
    EXPECT_EQ(skipped, 4u);
    journal.append({event("c")}, {});
  }
  AnalyticsJournal journal(file());
  EXPECT_EQ(idsOf(journal.open(&skipped)), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(skipped, 0u) << "the torn tail must not swallow the next line";
}

TEST_F(AnalyticsJournalTest, CompactionReplacesTheFileAndIgnoresAStaleTemporary) {
  std::filesystem::create_directories(file().parent_path());
  std::ofstream(file().string() + ".tmp") << "left by a crash during a rewrite\n";
  AnalyticsJournal journal(file());
  journal.open();
  journal.append({event("a"), event("b")}, {});
  journal.append({}, {"a"});
  journal.compact({event("b")});
  EXPECT_EQ(journal.lineCount(), 1u);
  journal.append({event("c")}, {});  // goes to the new file, not the replaced one
  AnalyticsJournal again(file());
  EXPECT_EQ(idsOf(again.open()), (std::vector<std::string>{"b", "c"}));
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".tmp"));
}

/// A disk with `room` bytes left: a write past it is cut short there, and the next one fails.
AnalyticsJournal::Writer diskWithRoom(std::shared_ptr<long> room) {
  return [room](int fd, const void* data, std::size_t size) -> ssize_t {
    if (*room <= 0) {
      errno = ENOSPC;
      return -1;
    }
    const std::size_t n = std::min(size, static_cast<std::size_t>(*room));
    *room -= static_cast<long>(n);
    return ::write(fd, data, n);
  };
}

// A full disk cut a write after part of its line: the file is cut back to the last complete
// line, so the next write (once there is room) is a line of its own and both events survive.
TEST_F(AnalyticsJournalTest, FailedWriteLeavesNoPartialLineBehind) {
  auto room = std::make_shared<long>(0);
  {
    AnalyticsJournal journal(file());
    journal.open();
    journal.setWriter(diskWithRoom(room));
    *room = static_cast<long>(event("a").json.size()) + 1 + 10;  // "a" and a part of "b"
    journal.append({event("a")}, {});
    EXPECT_THROW(journal.append({event("b")}, {}), std::system_error);
    EXPECT_THROW(journal.append({event("b")}, {}), std::system_error);
    *room = 1 << 20;
    journal.append({event("b"), event("c")}, {"a"});
  }
  AnalyticsJournal journal(file());
  std::size_t skipped = 0;
  EXPECT_EQ(idsOf(journal.open(&skipped)), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(skipped, 0u);
}

// A link planted at the temporary file is removed, not written through; the queue itself must be
// a regular file.
TEST_F(AnalyticsJournalTest, LinksAndSpecialFilesAreNeverFollowed) {
  const auto victim = dir.path() / "victim.txt";
  std::ofstream(victim) << "precious";
  std::filesystem::create_directories(file().parent_path());
  std::filesystem::create_symlink(victim, file().string() + ".tmp");
  {
    AnalyticsJournal journal(file());
    journal.open();
    journal.append({event("a")}, {});
  }
  std::ifstream in(victim);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "precious");

  std::filesystem::remove(file());
  std::filesystem::create_symlink(victim, file());
  EXPECT_THROW(AnalyticsJournal(file()).open(), std::system_error);
  std::filesystem::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_THROW(AnalyticsJournal(file()).open(), std::system_error) << "a FIFO is refused, not waited on";
}

}  // namespace
}  // namespace tc::sdk
