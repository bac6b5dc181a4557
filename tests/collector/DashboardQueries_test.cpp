// The dashboard's figures, the same from SQLite and from PostgreSQL: players, retention, sessions,
// the funnel by distinct players, failures, ads and errors, each narrowed by game, version and
// days; kept exactly once however often a batch arrives, and kept when old raw events are deleted.
#include "collector/DashboardQueries.h"

#include <gtest/gtest.h>

#include "collector/StoreFactory.h"
#include "tests/collector/TestDatabase.h"

namespace tc::collector {
namespace {

using test::StoreKind;
using Json = nlohmann::json;

constexpr std::int64_t kD0 = 1798070400;  // 2026-12-24 00:00:00 UTC, a Thursday
constexpr std::int64_t kDay = 86400;

// Builds a batch by chained calls: as() sets the player, version and time that the later calls
// stamp on their events, until the next as().
class Events {
 public:
  /// Events of `install` (version `version`) on day `day` after kD0.
  Events& as(const std::string& install, const std::string& version, int day) {
    install_ = install;
    version_ = version;
    // One hour into the day, so day 1 gives 1798070400 + 86400 + 3600 = 1798160400. Everything a
    // player does on one day shares this time, and with it one session id.
    ts_ = kD0 + day * kDay + 3600;
    return *this;
  }
  // The reference points into the `events` vector, so it is good only until the next add(), which
  // may move the elements.
  StoredEvent& add(const std::string& category) {
    StoredEvent e;
    // Ids are unique within one builder only. The game-b builder in SetUp starts again at e1, so
    // the same ids occur under both games.
    e.id = "e" + std::to_string(events.size() + 1);
    e.sessionId = install_ + "-" + std::to_string(ts_);
    e.category = category;
    e.clientTs = ts_;
    e.installId = install_;
    e.buildVersion = version_;
    e.json = "{}";
    events.push_back(e);
    return events.back();
  }
  Events& session(std::int64_t length) {
    add("session_start");
    add("session_end").length = length;
    return *this;
  }
  Events& level(const std::string& status, int level, const std::string& reason = "") {
    StoredEvent& e = add("progression");
    e.status = status;
    e.progression1 = "GamePlay";
    e.progression2 = "Level";
    // The level number travels in `score`; the two progression fields are the same for every
    // level.
    e.score = level;
    e.reason = reason;
    return *this;
  }
  Events& ad(const std::string& network, const std::string& format, const std::string& action,
             int times = 1) {
    for (int i = 0; i < times; ++i) {
      StoredEvent& e = add("ad");
      e.adSdkName = network;
      e.adType = format;
      e.action = action;
      e.placement = "unit";
    }
    return *this;
  }
  Events& error(const std::string& kind, const std::string& detail) {
    StoredEvent& e = add("error");
    e.kind = kind;
    e.detail = detail;
    return *this;
  }
  std::vector<StoredEvent> events;

 private:
  std::string install_, version_;
  std::int64_t ts_ = kD0;
};

class DashboardQueriesTest : public testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    TC_REQUIRE_DATABASE(db_);
    store_ = openEventStore(db_.url());
    // P1 plays days 0, 1 and 7; P2 day 0 only; P3 (a later version) days 1 and 2.
    Events ev;
    // P1 wins level 1 and fails level 2, while P2 starts level 1 twice and fails it once, so
    // counting events would give other funnel figures than counting players.
    ev.as("P1", "1.0", 0).session(30).level("start", 1).level("complete", 1).level("start", 2);
    ev.level("fail", 2, "crashed");
    ev.as("P1", "1.0", 1).session(4000);
    ev.as("P1", "1.0", 7).session(100);
    ev.as("P2", "1.0", 0).session(400).level("start", 1).level("fail", 1, "time_up").level("start", 1);
    ev.ad("adnet1", "interstitial", "request", 3).ad("adnet1", "interstitial", "fill", 2);
    ev.ad("adnet1", "interstitial", "no_fill").ad("adnet1", "interstitial", "show", 2);
    ev.ad("adnet1", "interstitial", "close", 2);
    ev.ad("adnet2", "rewarded_video", "request").ad("adnet2", "rewarded_video", "fill");
    ev.ad("adnet2", "rewarded_video", "show").ad("adnet2", "rewarded_video", "reward_received");
    ev.error("ad_load_failed", "not_started").error("ad_load_failed", "not_started");
    ev.as("P3", "1.1", 1).session(50).level("start", 1).level("complete", 1);
    ev.error("upload_failed", "http_503");
    ev.as("P3", "1.1", 2).session(20);
    // Received on day 8, after its last event on day 7, whereas game-b below is received at kD0.
    // That gap lets a deletion by receipt time hit game-b alone.
    batch_ = {"game-a", kD0 + 8 * kDay, ev.events};
    store_->store(batch_);
    Events other;
    other.as("Q1", "9.9", 0).session(10).level("start", 1);
    store_->store({"game-b", kD0, other.events});
  }

  // An empty game key becomes game-a here, so a query over every game has to call
  // DashboardQueries::chart directly.
  Json chart(const std::string& name, DashboardFilter f = {}) {
    if (f.gameKey.empty()) f.gameKey = "game-a";
    return DashboardQueries::chart(*store_, name, f);
  }

  // Declared before store_, so the store is destroyed before the database it has open.
  test::TestDatabase db_{GetParam()};
  std::unique_ptr<EventStore> store_;
  StoredBatch batch_;
};

TEST_P(DashboardQueriesTest, ActiveNewAndReturningPlayers) {
  // P1 and P2 play on day 0, P1 and P3 on day 1, P3 on day 2 and P1 on day 7. Days without players
  // get no row.
  EXPECT_EQ(chart("active"),
            Json::parse(R"([{"day":"2026-12-24","players":2},{"day":"2026-12-25","players":2},
    {"day":"2026-12-26","players":1},{"day":"2026-12-31","players":1}])"));
  // Weeks are named by their Monday. Days 0 to 2 fall in the week of the 21st, with three distinct
  // players; day 7 falls in the next, with P1 alone.
  EXPECT_EQ(chart("weekly"),
            Json::parse(R"([{"week":"2026-12-21","players":3},{"week":"2026-12-28","players":1}])"));
  EXPECT_EQ(chart("new_players"),
            Json::parse(R"([{"day":"2026-12-24","players":2},{"day":"2026-12-25","players":1}])"));
  // Day 30 lies after the last day with data: not known yet, not 0 %. Day 7 of the second cohort too.
  EXPECT_EQ(chart("retention"), Json::parse(R"([
    {"cohort":"2026-12-24","players":2,"d1_players":1,"d1_pct":50.0,"d7_players":1,"d7_pct":50.0,
     "d30_players":null,"d30_pct":null},
    {"cohort":"2026-12-25","players":1,"d1_players":1,"d1_pct":100.0,"d7_players":null,"d7_pct":null,
     "d30_players":null,"d30_pct":null}])"));
}

TEST_P(DashboardQueriesTest, SessionsAndTheirLengths) {
  const Json lengths = chart("session_length");
  // All six buckets are listed, even the two that hold no session here.
  ASSERT_EQ(lengths.size(), 6u);
  EXPECT_EQ(lengths[0], Json::parse(R"({"bucket":"0-1 min","sessions":3})"));  // 30, 50, 20 s
  EXPECT_EQ(lengths[1]["sessions"], 1);                                        // 100 s
  EXPECT_EQ(lengths[2]["sessions"], 1);                                        // 400 s
  // P1's 4000 s on day 1 is past the 3600 s where this bucket begins.
  EXPECT_EQ(lengths[5], Json::parse(R"({"bucket":"60+ min","sessions":1})"));
  EXPECT_EQ(chart("sessions")[0], Json::parse(R"({"day":"2026-12-24","sessions":2})"));
}

// Level 1 was started by P1, P2 and P3 and completed by P1 and P3: 2 of 3 is 66.7 %. The highest
// level has no next one to compare with, so its drop-off is null rather than 0 or 100.
TEST_P(DashboardQueriesTest, FunnelCountsPlayersNotEventsWithDropOffAndReasons) {
  // P2 started level 1 twice: one player. Two of the three level-1 players never started level 2.
  EXPECT_EQ(chart("funnel"), Json::parse(R"([
    {"level":1,"started":3,"completed":2,"failed":1,"completed_pct":66.7,"drop_off_pct":66.7},
    {"level":2,"started":1,"completed":0,"failed":1,"completed_pct":0.0,"drop_off_pct":null}])"));
  EXPECT_EQ(chart("failures"), Json::parse(R"([{"level":1,"reason":"time_up","count":1},
    {"level":2,"reason":"crashed","count":1}])"));
}

TEST_P(DashboardQueriesTest, AdsPerNetworkAndFormatAndErrorsByKind) {
  // One row per pair of network and format, with 0 for actions that never occurred. Two fills for
  // three requests give 66.7 %.
  EXPECT_EQ(chart("ads"), Json::parse(R"([
    {"network":"adnet1","format":"interstitial","requests":3,"fills":2,"no_fills":1,"fill_rate_pct":66.7,
     "shows":2,"failed_shows":0,"clicks":0,"closes":2,"rewards":0},
    {"network":"adnet2","format":"rewarded_video","requests":1,"fills":1,"no_fills":0,"fill_rate_pct":100.0,
     "shows":1,"failed_shows":0,"clicks":0,"closes":0,"rewards":1}])"));
  // Errors with the same kind and detail are merged into one row, so P2's two identical failures
  // count 2.
  EXPECT_EQ(chart("errors"), Json::parse(R"([{"kind":"ad_load_failed","detail":"not_started","count":2},
    {"kind":"upload_failed","detail":"http_503","count":1}])"));
}

TEST_P(DashboardQueriesTest, FiltersNarrowEveryFigure) {
  DashboardFilter fromDay1;
  fromDay1.fromDay = *DashboardQueries::parseDay("2026-12-25");
  // The last day is included: days 1 and 2 both appear in the active players below.
  fromDay1.toDay = *DashboardQueries::parseDay("2026-12-26");
  EXPECT_EQ(chart("active", fromDay1).size(), 2u);
  // P1 also plays on day 1 but was first seen on day 0, so only P3 is new. A player's first day
  // does not shift to the start of the filter.
  EXPECT_EQ(chart("new_players", fromDay1), Json::parse(R"([{"day":"2026-12-25","players":1}])"));
  EXPECT_EQ(chart("funnel", fromDay1)[0]["started"], 1);  // P3 reached level 1 first on day 1
  // Every ad event belongs to P2 on day 0, outside the range.
  EXPECT_TRUE(chart("ads", fromDay1).empty());
  EXPECT_EQ(chart("errors", fromDay1).size(), 1u);

  DashboardFilter v11;
  v11.version = "1.1";
  EXPECT_EQ(chart("funnel", v11)[0]["started"], 1);
  EXPECT_EQ(chart("new_players", v11).size(), 1u);

  DashboardFilter gameB;
  gameB.gameKey = "game-b";
  EXPECT_EQ(chart("funnel", gameB)[0]["started"], 1);
  EXPECT_TRUE(chart("ads", gameB).empty());
  // P1, P2 and Q1 all start on day 0. The empty filter goes past the chart() helper, which would
  // have narrowed it to game-a.
  EXPECT_EQ(DashboardQueries::chart(*store_, "new_players", {})[0]["players"], 3) << "every game";

  const Json choices = DashboardQueries::choices(*store_, {});
  EXPECT_EQ(choices["games"], Json::parse(R"(["game-a","game-b"])"));
  EXPECT_EQ(choices["versions"], Json::parse(R"(["1.0","1.1","9.9"])"));
  EXPECT_EQ(choices["first_day"], "2026-12-24");
  // The last day comes from the events' own time: day 7, not day 8 when the batch was received.
  EXPECT_EQ(choices["last_day"], "2026-12-31");
}

TEST_P(DashboardQueriesTest, ARepeatedBatchAndDeletedRawEventsLeaveTheFiguresAsTheyWere) {
  std::map<std::string, Json> before;
  for (const auto& name : DashboardQueries::charts()) before[name] = chart(name);
  // Every id in the batch is already stored for game-a, so nothing new is reported back.
  EXPECT_TRUE(store_->store(batch_).empty());
  // A second copy of one event inside a new batch, and a batch from another collector's retry.
  StoredBatch again = batch_;
  // Keeps e1 to e3, which the store already has.
  again.events.resize(3);
  store_->store(again);
  for (const auto& name : DashboardQueries::charts()) EXPECT_EQ(chart(name), before[name]) << name;

  // game-b's three events were received on day 0, game-a's on day 8: in batches of at most two.
  EXPECT_EQ(store_->deleteReceivedBefore(kD0 + 1, 2), 2);
  // The first call reached its limit of two, leaving one of game-b's three events; the 0 after it
  // shows that none remain. Their client time, kD0 + 3600, is later than the cutoff, so it is the
  // receipt time that decides.
  EXPECT_EQ(store_->deleteReceivedBefore(kD0 + 1, 2), 1);
  EXPECT_EQ(store_->deleteReceivedBefore(kD0 + 1, 2), 0);
  // Only game-a's events are left, all 38 of them.
  EXPECT_EQ(store_->eventCount({}), static_cast<std::int64_t>(batch_.events.size()));
  for (const auto& name : DashboardQueries::charts()) EXPECT_EQ(chart(name), before[name]) << name;
}

// Each TEST_P runs once per store against the same literal figures, so a difference in rounding,
// row order or week start between the two databases fails one of them.
INSTANTIATE_TEST_SUITE_P(Stores, DashboardQueriesTest,
                         testing::Values(StoreKind::Sqlite, StoreKind::Postgres), test::storeKindName);

// Days are counted from 1970-01-01 and go negative before it. 20811 is kD0 / 86400, and 2000 is a
// leap year because it divides by 400.
TEST(DashboardDays, DatesConvertBothWaysAndBadOnesAreRefused) {
  for (const auto& [text, day] :
       {std::pair{"1970-01-01", 0}, {"2026-12-24", 20811}, {"2000-02-29", 11016}, {"1969-12-31", -1}}) {
    EXPECT_EQ(DashboardQueries::parseDay(text), day) << text;
    EXPECT_EQ(DashboardQueries::dayText(day), text);
  }
  // Refused are a month 13, a February 29 in a common year, a one-digit month and trailing text,
  // so the whole string has to match.
  for (const char* bad : {"", "2026-13-01", "2026-02-29", "2026-1-01", "2026-01-01x", "yesterday"})
    EXPECT_FALSE(DashboardQueries::parseDay(bad)) << bad;
}

TEST(DashboardCsv, FieldsAreQuotedWhereTheyMustBe) {
  // ordered_json keeps the keys as written, which sets the column order; plain json would sort
  // them and put count first.
  const auto rows = nlohmann::ordered_json::parse(
      R"([{"id":"a,b","count":2,"pct":null},{"id":"say \"hi\"","count":1,"pct":0.5}])");
  // A comma or a quote forces quoting, inner quotes are doubled, null becomes an empty field, and
  // every line ends in CRLF, the last one too.
  EXPECT_EQ(DashboardQueries::csv(rows), "id,count,pct\r\n\"a,b\",2,\r\n\"say \"\"hi\"\"\",1,0.5\r\n");
}

}  // namespace
}  // namespace tc::collector
