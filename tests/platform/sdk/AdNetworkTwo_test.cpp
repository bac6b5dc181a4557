/*
 * Steps AdNetworkTwo through start-up, load, show and close with a hand-driven loop clock and
 * checks both outputs: the calls the listener receives and the events the observer hears. A
 * typical test makes a request, advances the clock until its outcome is due, then compares the
 * recorded strings in order. The fixture's network, clock, log and listener are shared by the
 * steps of one test, so startUp() clears both records to let later comparisons begin empty.
 * Requests are answered during ticks, so the clock has to move before a result can be expected.
 */
#include "platform/sdk/AdNetworkTwo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sdk/AdTestSupport.h"

namespace tc::sdk {
namespace {

using test::EventLog;
using test::LoopClock;
using Events = std::vector<std::string>;
using two::CompletionState;

/// Records every listener call as text, and checks where each one runs.
struct RecordingListener : two::InitListener, two::LoadListener, two::ShowListener {
  std::vector<std::string> calls;
  // Taken at construction, so the listener must be built on the thread that runs the test; a call
  // arriving on that same thread fails the check in note().
  std::thread::id mainThread = std::this_thread::get_id();
  // Null turns the tick check off. When set, the flag is written by the test thread and read on
  // the network's thread, hence the atomic.
  const std::atomic<bool>* inTick = nullptr;

  // The vector has no lock. Tests read it between ticks, which relies on callbacks finishing
  // before tick() returns. A failed check doesn't stop the call from being recorded.
  void note(std::string call) {
    EXPECT_NE(std::this_thread::get_id(), mainThread) << call;
    if (inTick) {
      EXPECT_TRUE(inTick->load()) << call;
    }
    calls.push_back(std::move(call));
  }
  void OnInitializationComplete() override { note("init complete"); }
  // Here and in the other failure callbacks the message text is ignored, so only the error code
  // matters to the comparisons.
  void OnInitializationFailed(two::InitializationError e, const std::string&) override {
    note("init failed " + std::to_string(static_cast<int>(e)));
  }
  void OnAdLoaded(const std::string& pid) override { note("loaded " + pid); }
  void OnFailedToLoad(const std::string& pid, two::LoadError e, const std::string&) override {
    note("load failed " + pid + " " + std::to_string(static_cast<int>(e)));
  }
  void OnShowFailure(const std::string& pid, two::ShowError e, const std::string&) override {
    note("show failure " + pid + " " + std::to_string(static_cast<int>(e)));
  }
  void OnShowStart(const std::string& pid) override { note("start " + pid); }
  void OnShowClick(const std::string& pid) override { note("click " + pid); }
  void OnShowComplete(const std::string& pid, CompletionState state) override {
    note("complete " + pid + " " + std::to_string(static_cast<int>(state)));
  }
};

// Formats an enumerator the way RecordingListener does, so expected strings follow the enum's
// values instead of repeating numbers.
std::string code(auto e) {
  return std::to_string(static_cast<int>(e));
}

class AdNetworkTwoTest : public ::testing::Test {
 protected:
  void SetUp() override { net.setObserver(log.observer()); }

  // Half a second is 30 ticks at 60 frames a second, the point at which start-up is expected to
  // finish.
  void startUp() {
    net.initialize("game-1", true, &listener);
    clock.advance(net, 0.5);
    ASSERT_TRUE(net.isInitialized());
    listener.calls.clear();
    log.events.clear();
  }

  AdNetworkTwo net;
  LoopClock clock;
  EventLog log;
  RecordingListener listener;
};

TEST_F(AdNetworkTwoTest, StartUpReportsAfterInitSecondsOrFails) {
  net.initialize("game-1", true, &listener);
  // 0.45 s is 27 frames, just short of start-up; the 0.05 s further down adds 3 more and reaches
  // frame 30, which is 0.5 s.
  clock.advance(net, 0.45);
  EXPECT_FALSE(net.isInitialized());
  EXPECT_TRUE(listener.calls.empty());
  clock.advance(net, 0.05);
  EXPECT_TRUE(net.isInitialized());
  EXPECT_TRUE(net.testMode());
  EXPECT_EQ(listener.calls, (Events{"init complete"}));
  // Two trailing spaces: the log joins event, format and unit with spaces, and both of the latter
  // are empty for start-up.
  EXPECT_EQ(log.events, (Events{"init  "}));
}

TEST(AdNetworkTwoStartUp, FailsWithTheSettingOrWithoutGameId) {
  struct Case {
    bool initFails;
    const char* gameId;
    two::InitializationError error;
  };
  for (const Case c : {Case{true, "game-1", two::InitializationError::INTERNAL_ERROR},
                       Case{false, "", two::InitializationError::INVALID_ARGUMENT}}) {
    AdNetworkTwo net;
    // The setting is written as "0" in the second case too, so that the empty game id is the sole
    // reason for that failure.
    net.configure("init_fails", c.initFails ? "1" : "0");
    RecordingListener listener;
    LoopClock clock;
    net.initialize(c.gameId, false, &listener);
    clock.advance(net, 0.5);
    EXPECT_FALSE(net.isInitialized());
    EXPECT_EQ(listener.calls, (Events{"init failed " + code(c.error)}));
    // A load after a failed start still gets an answer, so a waiting caller isn't left hanging.
    // The start-up failure stays first in the list, hence back() below.
    net.load("Interstitial_Android", &listener);
    clock.advance(net, 1);
    EXPECT_EQ(listener.calls.back(),
              "load failed Interstitial_Android " + code(two::LoadError::INITIALIZE_FAILED));
  }
}

TEST_F(AdNetworkTwoTest, FillRateDecidesTheLoadOutcome) {
  startUp();
  // Fill 1 and fill 0 are the two ends of the rate, so neither outcome depends on chance. The
  // first load is settled before the setting changes.
  net.configure("fill", "1");
  net.load("Interstitial_Android", &listener);
  clock.advance(net, 1);
  net.configure("fill", "0");
  net.load("Rewarded_Android", &listener);
  clock.advance(net, 1);
  EXPECT_EQ(listener.calls, (Events{"loaded Interstitial_Android",
                                    "load failed Rewarded_Android " + code(two::LoadError::NO_FILL)}));
  EXPECT_EQ(log.events,
            (Events{"load interstitial Interstitial_Android", "loaded interstitial Interstitial_Android",
                    "load rewarded Rewarded_Android", "load_failed rewarded Rewarded_Android"}));
  EXPECT_EQ(log.details, (Events{"load_failed no_fill"}));
}

TEST_F(AdNetworkTwoTest, ShowingWhatIsNotLoadedReportsAShowFailure) {
  net.show("Interstitial_Android", &listener);  // not even started
  clock.advance(net, 0.1);
  EXPECT_EQ(listener.calls,
            (Events{"show failure Interstitial_Android " + code(two::ShowError::NOT_INITIALIZED)}));
  startUp();
  net.show("Interstitial_Android", &listener);
  clock.advance(net, 0.1);
  net.load("Interstitial_Android", &listener);
  clock.advance(net, 1);
  net.show("Interstitial_Android", &listener);
  // Two seconds let the ad run out and close by itself, so the next show is refused for want of a
  // load and not because an ad is still up.
  clock.advance(net, 2);
  net.show("Interstitial_Android", &listener);  // a show uses the load up
  clock.advance(net, 0.1);
  EXPECT_EQ(listener.calls, (Events{"show failure Interstitial_Android " + code(two::ShowError::NOT_READY),
                                    "loaded Interstitial_Android", "start Interstitial_Android",
                                    "complete Interstitial_Android " + code(CompletionState::COMPLETED),
                                    "show failure Interstitial_Android " + code(two::ShowError::NOT_READY)}));
  // startUp() emptied the log, so the front entry belongs to the NOT_READY refusal, not to the
  // show made before start-up.
  EXPECT_EQ(log.events.front(), "show_failed interstitial Interstitial_Android");
}

TEST_F(AdNetworkTwoTest, CompletionStateFollowsRewardSettingAndEarlyClose) {
  struct Case {
    const char* reward;
    bool closeEarly;
    CompletionState state;
  };
  // The last row has the same reward setting as the first: closing early turns an earned reward
  // into SKIPPED.
  const Case cases[] = {{"earned", false, CompletionState::COMPLETED},
                        {"skipped", false, CompletionState::SKIPPED},
                        {"none", false, CompletionState::UNKNOWN},
                        {"earned", true, CompletionState::SKIPPED}};
  startUp();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reward) + (c.closeEarly ? " closed early" : ""));
    net.configure("reward", c.reward);
    net.load("Rewarded_Android", &listener);
    clock.advance(net, 1);
    // The load has added its own entries by now; clearing them leaves only what the show produces.
    listener.calls.clear();
    log.events.clear();
    net.show("Rewarded_Android", &listener);
    // Half a second is partway through the ad, so it is still up to be inspected and, in the last
    // case, closed early.
    clock.advance(net, 0.5);
    auto shown = net.currentFullScreenAd();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->network, 2);
    EXPECT_EQ(shown->format, AdFormat::Rewarded);
    if (c.closeEarly) net.closeCurrentAd();
    clock.advance(net, 2);
    EXPECT_FALSE(net.currentFullScreenAd());
    EXPECT_EQ(listener.calls,
              (Events{"start Rewarded_Android", "complete Rewarded_Android " + code(c.state)}));
    Events expected{"show rewarded Rewarded_Android"};
    // Only a completed view grants the reward, and its event must come between show and closed.
    if (c.state == CompletionState::COMPLETED) expected.push_back("reward rewarded Rewarded_Android");
    expected.push_back("closed rewarded Rewarded_Android");
    EXPECT_EQ(log.events, expected);
  }
}

TEST_F(AdNetworkTwoTest, ListenersRunOnTheNetworkThreadOnlyInsideTick) {
  std::atomic<bool> inTick{false};
  listener.inTick = &inTick;
  net.setAutoClose(false);
  // Does what LoopClock::advance does, with the flag raised around each tick. The rounding
  // matches: 0.1 s gives 6 ticks.
  auto tick = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
      ++clock.frame;
      inTick = true;
      net.tick(clock.now());
      inTick = false;
    }
  };
  net.initialize("game-1", false, &listener);
  tick(0.5);
  net.load("Interstitial_Android", &listener);
  tick(1);
  net.show("Interstitial_Android", &listener);
  tick(5);
  EXPECT_TRUE(net.currentFullScreenAd()) << "without auto-close the ad waits for the player";
  // Both calls are made while inTick is false. A listener called straight from them would fail in
  // note(), so the click and the completion have to wait for the next tick.
  net.clickCurrentAd();
  net.closeCurrentAd();
  tick(0.1);
  EXPECT_EQ(listener.calls, (Events{"init complete", "loaded Interstitial_Android",
                                    "start Interstitial_Android", "click Interstitial_Android",
                                    "complete Interstitial_Android " + code(CompletionState::COMPLETED)}));
}

TEST_F(AdNetworkTwoTest, MetaDataIsMergedPerCategory) {
  EXPECT_FALSE(net.metaData("gdpr"));
  MetaData consent("gdpr");
  consent.set("consent", false);
  net.setMetaData(consent);
  MetaData other("gdpr");
  other.set("extra", true);
  // The second object shares the category but not the key, so replacing the held data instead of
  // merging it would lose "consent".
  net.setMetaData(other);
  auto held = net.metaData("gdpr");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->get("consent"), false);
  EXPECT_EQ(held->get("extra"), true);
  EXPECT_FALSE(held->get("missing"));
}

}  // namespace
}  // namespace tc::sdk
