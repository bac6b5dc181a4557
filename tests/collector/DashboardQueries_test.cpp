// The dashboard's read side, the same figures from SQLite and from PostgreSQL.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "collector/StoreFactory.h"
#include "tests/collector/TestDatabase.h"

namespace tc::collector {
namespace {

using test::StoreKind;

constexpr std::int64_t kDec24 = 1798070400;  // 2026-12-24 00:00:00 UTC
constexpr std::int64_t kDay = 86400;

// Counts up for the whole process, so two calls with the same arguments still get different ids,
// such as e1 and e2. The figures count events, and a repeated id could be taken for a resend.
int nextId = 0;

StoredEvent event(const std::string& category, const std::string& session, std::int64_t ts) {
  StoredEvent e;
  e.id = "e" + std::to_string(++nextId);
  e.sessionId = session;
  e.category = category;
  e.clientTs = ts;
  return e;
}

// The level travels in the score and the reason in the JSON body alone, so the failure reasons of
// a funnel have to come from that body. An empty reason leaves the key out, which makes a failure
// without a reason.
StoredEvent progression(const std::string& status, std::int64_t level, const std::string& reason = "") {
  StoredEvent e = event("progression", "s1", kDec24 + 60);
  e.status = status;
  e.progression1 = "GamePlay";
  e.progression2 = "Level";
  e.score = level;
  nlohmann::json j{{"id", e.id}, {"category", "progression"}, {"status", status}, {"score", level}};
  if (!reason.empty()) j["reason"] = reason;
  e.json = j.dump();
  return e;
}

StoredEvent design(const std::string& id) {
  StoredEvent e = event("design", "s1", kDec24 + 60);
  e.eventId = id;
  e.json = nlohmann::json{{"id", e.id}, {"event_id", id}}.dump();
  return e;
}

// Format and placement are fixed, so the ad figures here can differ only by network and action.
StoredEvent ad(const std::string& network, const std::string& action) {
  StoredEvent e = event("ad", "s1", kDec24 + 60);
  e.action = action;
  e.adType = "rewarded_video";
  e.adSdkName = network;
  e.placement = "1";
  e.json = nlohmann::json{{"id", e.id}, {"action", action}}.dump();
  return e;
}

// Takes its own session and time, unlike progression, design and ad, which stay in s1 one minute
// into the 24th.
StoredEvent inSession(const std::string& session, std::int64_t ts) {
  StoredEvent e = event("session_end", session, ts);
  e.length = 30;
  e.json = nlohmann::json{{"id", e.id}}.dump();
  return e;
}

class DashboardQueries : public testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    TC_REQUIRE_DATABASE(db_);
    // The address is all that is handed over, so it alone decides which kind of store is opened.
    store_ = openEventStore(db_.url());
    StoredBatch game{"game-a", kDec24, {}};
    auto& ev = game.events;
    // Level 1: three starts, two completions, one failure with a reason. Level 2: two timeouts
    // and one failure without a reason. Level 10 sorts after 2 (numbers, not texts).
    for (int i = 0; i < 3; ++i) ev.push_back(progression("start", 1));
    ev.push_back(progression("complete", 1));
    ev.push_back(progression("complete", 1));
    ev.push_back(progression("fail", 1, "crash"));
    ev.push_back(progression("start", 2));
    ev.push_back(progression("fail", 2, "timeout"));
    ev.push_back(progression("fail", 2, "timeout"));
    ev.push_back(progression("fail", 2));
    ev.push_back(progression("start", 10));
    for (const char* id :
         {"LevelComplete:levelNumber:1", "screenName:CharacterSelection", "LevelComplete:levelNumber:1",
          "GameExitted:MainMenu:1", "LevelComplete:levelNumber:1", "GameExitted:MainMenu:1"}) {
      ev.push_back(design(id));
    }
    // For net1 two failed shows and one reward must give 3 requests, 1 show and 1 reward: a reward
    // stands for a request and a show as well.
    ev.push_back(ad("net1", "failed_show"));
    ev.push_back(ad("net1", "failed_show"));
    ev.push_back(ad("net1", "reward_received"));
    ev.push_back(ad("net2", "reward_received"));
    // Days are UTC: the last second of the 25th and the first of the 26th are two days.
    ev.push_back(inSession("s2", kDec24 + kDay + kDay - 1));
    // Two events of s3 on the 26th: counting events would give 2 there, counting sessions gives 1.
    ev.push_back(inSession("s3", kDec24 + 2 * kDay));
    ev.push_back(inSession("s3", kDec24 + 2 * kDay + 5));
    store_->store(game);

    StoredBatch other{"game-b", kDec24, {progression("fail", 1, "crash"), design("Other:1")}};
    // Only the failure moves to b1; the design event of game-b stays in s1, an id game-a uses too.
    // Over every game the 24th must therefore give 2, as one session id in two games counts once.
    other.events[0].sessionId = "b1";
    store_->store(other);
  }

  // Declared before the store, so it is destroyed after it and the store lets go of the database
  // first.
  test::TestDatabase db_{GetParam()};
  std::unique_ptr<EventStore> store_;
};

TEST_P(DashboardQueries, FunnelPerLevelWithFailureReasons) {
  const auto levels = store_->funnel({"game-a"});
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].level, 1);
  EXPECT_EQ(levels[0].starts, 3);
  EXPECT_EQ(levels[0].completions, 2);
  EXPECT_EQ(levels[0].failures, 1);
  EXPECT_EQ(levels[0].failureReasons, (std::vector<std::pair<std::string, std::int64_t>>{{"crash", 1}}));
  EXPECT_EQ(levels[1].level, 2);
  EXPECT_EQ(levels[1].failures, 3);  // with or without a reason
  EXPECT_EQ(levels[1].failureReasons, (std::vector<std::pair<std::string, std::int64_t>>{{"timeout", 2}}));
  EXPECT_EQ(levels[2].level, 10);
  EXPECT_EQ(levels[2].starts, 1);
  EXPECT_TRUE(levels[2].failureReasons.empty());

  // Every game: game-b's failure of level 1 counts too.
  const auto all = store_->funnel({});
  // Still three levels: game-b raises the failures of level 1 from 1 to 2 and brings no level of
  // its own.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].failures, 2);
  EXPECT_EQ(all[0].failureReasons, (std::vector<std::pair<std::string, std::int64_t>>{{"crash", 2}}));
}

TEST_P(DashboardQueries, DesignEventsMostFrequentFirst) {
  const auto design = store_->designEvents({"game-a"});
  ASSERT_EQ(design.size(), 3u);
  EXPECT_EQ(design[0].eventId, "LevelComplete:levelNumber:1");
  EXPECT_EQ(design[0].count, 3);
  EXPECT_EQ(design[1].eventId, "GameExitted:MainMenu:1");
  EXPECT_EQ(design[1].count, 2);
  EXPECT_EQ(design[2].eventId, "screenName:CharacterSelection");
  // An empty scope means every game: the three ids of game-a plus Other:1. An unknown game gives
  // an empty list instead.
  EXPECT_EQ(store_->designEvents({}).size(), 4u);
  EXPECT_TRUE(store_->designEvents({"no-such-game"}).empty());
}

TEST_P(DashboardQueries, AdEventsByNetworkAndFormat) {
  const auto ads = store_->adEvents({"game-a"});
  ASSERT_EQ(ads.size(), 2u);
  EXPECT_EQ(ads[0].network, "net1");
  EXPECT_EQ(ads[0].format, "rewarded_video");
  EXPECT_EQ(ads[0].requests, 3);
  EXPECT_EQ(ads[0].shows, 1);
  EXPECT_EQ(ads[0].rewards, 1);
  EXPECT_EQ(ads[1].network, "net2");
  EXPECT_EQ(ads[1].requests, 1);
  EXPECT_EQ(ads[1].rewards, 1);
}

TEST_P(DashboardQueries, DistinctSessionsPerUtcDay) {
  const auto days = store_->sessionsPerDay({"game-a"});
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0].day, "2026-12-24");
  EXPECT_EQ(days[0].sessions, 1);  // s1, however many events it sent
  EXPECT_EQ(days[1].day, "2026-12-25");
  EXPECT_EQ(days[2].day, "2026-12-26");
  EXPECT_EQ(days[2].sessions, 1);
  EXPECT_EQ(store_->sessionsPerDay({})[0].sessions, 2);  // s1 and b1
}

// Each test runs once per store against the same expected figures, so a difference between the two
// SQL dialects shows as one failing variant.
INSTANTIATE_TEST_SUITE_P(Stores, DashboardQueries, testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         test::storeKindName);

}  // namespace
}  // namespace tc::collector
