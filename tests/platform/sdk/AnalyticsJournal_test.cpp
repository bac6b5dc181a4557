#include "platform/sdk/AnalyticsJournal.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/sdk/AnalyticsTestSupport.h"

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

}  // namespace
}  // namespace tc::sdk
