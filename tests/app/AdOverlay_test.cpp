/*
 * Checks where banners sit in the 1280x720 reference space and how a full-screen ad takes clicks
 * and the back key. The fixture brings a network to the point where a video is showing; its tests
 * then send input through the overlay and tick the network before they look at the result. The
 * overlay is never handed the network: static functions tell which ad is up. Time moves only in
 * run().
 */
#include "app/AdOverlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/sdk/AdNetworkTwo.h"

namespace tc {
namespace {

using namespace sdk;

// Serves as listener for initialize, load and show; the callbacks stay empty because the tests
// follow the ad through the observer's event names.
struct QuietListener : two::InitListener, two::LoadListener, two::ShowListener {
  void OnInitializationComplete() override {}
  void OnInitializationFailed(two::InitializationError, const std::string&) override {}
  void OnAdLoaded(const std::string&) override {}
  void OnFailedToLoad(const std::string&, two::LoadError, const std::string&) override {}
  void OnShowFailure(const std::string&, two::ShowError, const std::string&) override {}
  void OnShowStart(const std::string&) override {}
  void OnShowClick(const std::string&) override {}
  void OnShowComplete(const std::string&, two::CompletionState) override {}
};

TEST(AdOverlayBanners, SitAtTheirPositions) {
  struct Case {
    AdSize size;
    AdPosition position;
    glm::vec4 want;
  };
  // Rectangles are x, y, width, height: a centred 300x250 starts at (1280 - 300) / 2 = 490 and
  // (720 - 250) / 2 = 235, a bottom banner at 720 - 50 = 670.
  const Case cases[] = {
      {AdSize::Banner, AdPosition::Top, {480, 0, 320, 50}},
      {AdSize::Banner, AdPosition::BottomRight, {960, 670, 320, 50}},
      {AdSize::SmartBanner, AdPosition::Bottom, {0, 670, 1280, 50}},
      {AdSize::MediumRectangle, AdPosition::Center, {490, 235, 300, 250}},
      {AdSize::MediumRectangle, AdPosition::TopLeft, {0, 0, 300, 250}},
  };
  for (const Case& c : cases) EXPECT_EQ(AdOverlay::bannerRect(c.size, c.position), c.want);
}

class AdOverlayTest : public ::testing::Test {
 protected:
  AdNetworkTwo net;
  QuietListener listener;
  std::vector<std::string> events;
  Input input;
  AdOverlay overlay;
  double now = 0;

  void SetUp() override {
    net.setObserver([this](int, const std::string& e, const std::string&, const std::string&,
                           const std::string&) { events.push_back(e); });
    net.setAutoClose(false);
    net.initialize("game", true, &listener);
    run(0.6);
    net.load("video", &listener);
    run(1.1);
    net.show("video", &listener);
    run(0.2);
    // A fatal failure here makes gtest skip the test body, so no test goes on without an ad up.
    ASSERT_TRUE(AdOverlay::fullScreenAd());
  }
  void run(double seconds) {
    // `now` carries over between calls, so each run starts where the last one stopped; 0.2 s is
    // about 12 ticks.
    for (double end = now + seconds; now < end; now += 1.0 / 60) net.tick(now);
  }
  /// One frame of the overlay with a left click (press and release) at `at`.
  bool clickAt(glm::vec2 at) {
    input.beginFrame();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    input.handleSdlEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    input.handleSdlEvent(&e);
    // The SDL events above carry no position; the overlay goes by `at`.
    return overlay.handleInput(input, at);
  }
};

TEST_F(AdOverlayTest, CloseControlClosesTheAdAndAClickElsewhereIsAnAdClick) {
  EXPECT_TRUE(clickAt({640, 400})) << "the ad takes the frame's input";
  run(0.1);
  EXPECT_TRUE(AdOverlay::fullScreenAd());
  EXPECT_EQ(events.back(), "click");
  const glm::vec4& c = AdOverlay::kCloseRect;
  EXPECT_TRUE(clickAt({c.x + c.z / 2, c.y + c.w / 2}));
  run(0.1);
  EXPECT_TRUE(AdOverlay::fullScreenAd()) << "the close control counts down first";
  // The whole delay is run on top of the time already spent, so the countdown is sure to be over.
  run(AdOverlay::kCloseDelay);
  EXPECT_TRUE(clickAt({c.x + c.z / 2, c.y + c.w / 2}));
  run(0.1);
  EXPECT_FALSE(AdOverlay::fullScreenAd());
  EXPECT_EQ(events.back(), "closed");
  EXPECT_FALSE(clickAt({640, 400})) << "no ad, the game's UI gets the input";
}

TEST_F(AdOverlayTest, EscapeClosesTheAd) {
  input.beginFrame();
  input.injectBackKey();
  EXPECT_TRUE(AdOverlay::takeBackKey(input)) << "taken during the countdown too";
  EXPECT_FALSE(input.backPressed());
  run(0.1);
  ASSERT_TRUE(AdOverlay::fullScreenAd()) << "but the ad stays until it can be closed";
  // The ad has been up for only about 0.3 s here: 0.2 in SetUp and 0.1 above.
  EXPECT_EQ(AdOverlay::secondsToClose(*AdOverlay::fullScreenAd()), 3);
  run(AdOverlay::kCloseDelay);
  input.beginFrame();
  input.injectBackKey();
  EXPECT_TRUE(AdOverlay::takeBackKey(input));
  EXPECT_FALSE(input.backPressed()) << "the key that closed the ad goes no further";
  run(0.1);
  EXPECT_FALSE(AdOverlay::fullScreenAd());
  input.beginFrame();
  input.injectBackKey();
  EXPECT_FALSE(AdOverlay::takeBackKey(input)) << "no ad up: the key is left to the game";
  EXPECT_TRUE(input.backPressed());
}

}  // namespace
}  // namespace tc
