// Analytics events as the game hands them over (trace), and their delivery through the game's
// wiring of the analytics service to a collector on 127.0.0.1.
#include "game/services/Analytics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/services/ServicesFixture.h"
#include "platform/sdk/AnalyticsService.h"
#include "support/TestCollector.h"

namespace tc::test {
namespace {

using nlohmann::json;
using sdk::test::TestCollector;

// The fixture hands this key to the service and the tests hand it to the collector, so signed
// uploads match. Its text is distinctive enough for expectNoSecretAnywhere to search the trace for
// it.
constexpr const char* kSecret = "s3cret-Key-never-shown";

// Adds to the services fixture what the delivery tests share: settings that aim the service at a
// local collector, a fixed batch of events, and a frame loop that waits in real time, because
// uploads run over a real socket while game time advances by frames.
class AnalyticsTest : public ServicesFixture {
 protected:
  // The backoff values are small so that the failed uploads in these tests are retried well inside
  // the 60 seconds waitFor allows.
  json collectorSettings(const std::string& url) {
    return {{"analytics",
             {{"endpoint", url}, {"secretKey", kSecret}, {"backoffInitialMs", 20}, {"backoffCapMs", 200}}}};
  }
  /// Runs frames until `done` holds; the wall-clock deadline only guards against a hang.
  bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tested before the first frame, so one that already holds returns true
    // without advancing the game.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frame();
      // Leaves real time between frames for the network exchange, which does not move with game
      // time.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Dereferences the registered service directly, so call it after launchServices.
  sdk::AnalyticsService& service() { return *engine().service<sdk::AnalyticsService>(); }
  /// The events the game sends in these tests, in order.
  void sendEvents() {
    Analytics::LogScreen("CharacterSelection");
    Analytics::LogLevelStart(3);
    Analytics::LogLevelFail(3);
    Analytics::rewardGivenToUser("GamePlay", 2);
  }
  // One screen, one level start, two for the failure (progression and design) and one ad event: 1
  // + 1 + 2 + 1 = 5.
  static constexpr size_t kSentEvents = 5;  // the level failure is two events
  /// The ids of the events the game's own operations send (design, progression, ad), leaving out
  /// the session, error and ad-network events that go with them.
  static std::vector<std::string> eventIds(const std::vector<json>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
      const std::string category = e.value("category", "");
      if (category == "session_start" || category == "session_end" || category == "error") continue;
      // The game's own reward event is also in category "ad"; the SDK name is what tells it from
      // the networks' events.
      if (category == "ad" && e.value("ad_sdk_name", "").starts_with("adnet")) continue;
      // Progression and ad events carry no event_id, so their category stands in: the two level
      // events both appear as "progression".
      out.push_back(e.value("event_id", category));
    }
    return out;
  }
  void expectNoSecretAnywhere() {
    // Searching the whole serialized line finds the key in whichever field it might appear.
    for (const auto& l : trace()) EXPECT_EQ(l.dump().find(kSecret), std::string::npos) << l.dump();
  }
};

TEST_F(AnalyticsTest, GameMomentsBecomeTheseEvents) {
  launchServices();
  mark();
  Analytics::LogEvent("GameExitted", "MainMenu", 1);
  Analytics::LogEvent("RewardedVideo", "SkipLevel", 6);
  Analytics::LogScreen("CharacterSelection");
  Analytics::LogLevelComplete(20);
  Analytics::LogLevelFail(3);
  Analytics::LogLevelStart(7);
  Analytics::rewardedVideoFailed("GamePlay", 4);
  Analytics::GameOver();
  std::vector<std::string> got;
  for (const auto& l : lines("analytics")) {
    json f = l;
    // These fields depend on when the event was traced or are the same for the whole selection, so
    // they are dropped before the exact comparison.
    for (const char* k : {"t", "frame", "kind"}) f.erase(k);
    got.push_back(f.dump());
  }
  // Eight calls give ten events, because completing and failing a level each add a design event
  // after the progression one. The keys stand in alphabetical order because nlohmann::json sorts
  // them when dumping; a new expected line must do the same.
  const std::vector<std::string> expected = {
      R"({"event":"design","id":"GameExitted:MainMenu:1"})",
      R"({"event":"design","id":"RewardedVideo:SkipLevel:6"})",
      R"({"event":"design","id":"screenName:CharacterSelection"})",
      R"({"event":"progression","p1":"GamePlay","p2":"Level","score":20,"status":"complete"})",
      R"({"event":"design","id":"LevelComplete:levelNumber:20"})",
      R"({"event":"progression","p1":"GamePlay","p2":"Level","score":3,"status":"fail"})",
      R"({"event":"design","id":"LevelFail:levelNumber:3"})",
      R"({"event":"progression","p1":"GamePlay","p2":"Level","score":7,"status":"start"})",
      R"({"action":"failed_show","event":"ad","placement":"4","sdk":"GamePlay","type":"rewarded_video"})",
      R"({"event":"end_session"})"};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(Analytics::numberText(7.0f), "7");
}

TEST_F(AnalyticsTest, QuittingFromTheMainMenuSendsTheExitEventTwice) {
  launchScene("MainMenu");
  script("at 1 quit\n");
  runFor(2.0);
  EXPECT_EQ(lines("analytics", "id", "GameExitted:MainMenu:1").size(), 2u);
}

TEST_F(AnalyticsTest, QuittingFromAnotherSceneSendsItOnce) {
  launchServices();
  script("at 1 quit\n");
  runFor(2.0);
  // The middle part of the id follows the scene: MainMenu in the test above, ServicesTest here.
  EXPECT_EQ(lines("analytics", "id", "GameExitted:ServicesTest:1").size(), 1u);
}

TEST_F(AnalyticsTest, EveryEventArrivesOnceAfterDownTimeAndErrorAnswers) {
  int port = 0;
  {
    // The probe finds a free port and gives it up at the end of the block. Uploads to it then fail
    // until the real collector opens on the same number.
    TestCollector probe("tc-game-key", kSecret);
    port = probe.port();
  }  // the collector is down from here on
  launchServices(json::array(), collectorSettings("http://127.0.0.1:" + std::to_string(port) + "/collect"));
  // Consent has to come before sendEvents, since events handed over earlier are not queued.
  Analytics::initialize(true);
  sendEvents();
  // Without this wait the collector could be up before the first upload, and the down time would
  // go untested.
  ASSERT_TRUE(waitFor([&] {  // a failed upload, logged on the main thread
    for (const auto& t : logTexts())
      if (t.rfind("analytics: upload of", 0) == 0) return true;
    return false;
  }));
  TestCollector collector("tc-game-key", kSecret, port);
  // The first request gets a 500 and the second a 429, so delivery has to survive two different
  // error answers before one is accepted.
  collector.setScript([](int request) {
    if (request == 0) return TestCollector::Answer{500, ""};
    if (request == 1) return TestCollector::Answer{429, "1"};
    return TestCollector::Answer{};
  });
  // Both sides must agree: the service has nothing left to send and the collector holds at least
  // the five events. Session and ad-network events may raise the count.
  ASSERT_TRUE(
      waitFor([&] { return service().pendingCount() == 0 && collector.events().size() >= kSentEvents; }));
  const std::vector<std::string> expected = {"screenName:CharacterSelection", "progression", "progression",
                                             "LevelFail:levelNumber:3", "ad"};
  // Comparing the full ordered list catches a lost, repeated or reordered event, which a count
  // alone could miss.
  EXPECT_EQ(eventIds(collector.events()), expected);
  // Two refused requests plus at least one accepted.
  EXPECT_GE(collector.requests(), 3);
  EXPECT_EQ(collector.badRequests(), 0);
  expectNoSecretAnywhere();
}

TEST(AnalyticsReasonCode, FailureTextsBecomeCodes) {
  // The cases cover lower-casing, spaces turned into underscores, a finishing place of one or two
  // digits cut to its number, punctuation dropped when there is no number, and a fallback for
  // empty text.
  const std::pair<const char*, const char*> cases[] = {{"Crashed", "crashed"},
                                                       {"Time up", "time_up"},
                                                       {"You finished 4th", "finished_4"},
                                                       {"You finished 11th", "finished_11"},
                                                       {"You finished last!", "you_finished_last"},
                                                       {"", "unknown"}};
  for (const auto& [text, code] : cases) EXPECT_EQ(Analytics::reasonCode(text), code) << text;
}

TEST_F(AnalyticsTest, NothingIsQueuedOrSentBeforeConsent) {
  TestCollector collector("tc-game-key", kSecret);
  launchServices(json::array(), collectorSettings(collector.url()));
  sendEvents();
  EXPECT_EQ(lines("analytics").size(), kSentEvents);  // the game still hands them over
  EXPECT_EQ(service().pendingCount(), 0u);
  Analytics::initialize(true);
  Analytics::LogScreen("AfterConsent");
  ASSERT_TRUE(waitFor([&] { return !collector.events().empty() && service().pendingCount() == 0; }));
  // A single id proves that the five earlier events were dropped, not held back until consent was
  // given.
  EXPECT_EQ(eventIds(collector.events()), std::vector<std::string>{"screenName:AfterConsent"});
}

TEST_F(AnalyticsTest, EventsQueuedWhenTheGameEndsAreSentByTheNextRun) {
  int port = 0;
  {
    TestCollector probe("tc-game-key", kSecret);
    port = probe.port();
  }
  // Both runs use the same settings, so the second sends to the address at which the first found
  // nobody.
  const json settings = collectorSettings("http://127.0.0.1:" + std::to_string(port) + "/collect");
  launchServices(json::array(), settings);
  Analytics::initialize(true);
  sendEvents();
  runFor(0.5);
  EXPECT_GE(service().pendingCount(), kSentEvents);  // with the session start and the ad networks' events
  // Called by hand to end the first run in mid-test; the framework calls it again for the second
  // run.
  TearDown();  // the game quits (one more event: the exit) with everything queued on disk
  clearTrace();

  TestCollector collector("tc-game-key", kSecret, port);
  launchServices(json::array(), settings);  // same data folder
  Analytics::initialize(true);
  ASSERT_TRUE(
      waitFor([&] { return collector.events().size() > kSentEvents && service().pendingCount() == 0; }));
  auto ids = eventIds(collector.events());
  // The five events plus the exit event. What the second run adds itself is session and ad-network
  // traffic, which eventIds filters out.
  ASSERT_EQ(ids.size(), kSentEvents + 1);
  // The first and last ids show that the order of the first run survived the restart.
  EXPECT_EQ(ids.front(), "screenName:CharacterSelection");
  EXPECT_EQ(ids.back(), "GameExitted:ServicesTest:1");
  EXPECT_EQ(collector.badRequests(), 0);
}

}  // namespace
}  // namespace tc::test
