#include "game/bots/Autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/play/GamePlayManager.h"
#include "game/world/levelgen/LevelData.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CarController.h"
#include "platform/packages/RacingLine.h"
#include "platform/ui/Widgets.h"
#include "support/game/GameFixture.h"

namespace tc::test {
namespace {

class AutopilotTest : public GameFixture {
 protected:
  void launchBot(int level) {
    Options o;
    o.level = level;
    o.rider = 1;
    o.autopilot = true;
    launch(o);
    frame();  // the level loader picks the player's bike
  }
  GamePlayManager& gpm() { return *engine().findObjectOfType<GamePlayManager>(); }
  BikeController& bike() { return *gpm().player->getComponent<BikeController>(); }
  /// Runs until the level is complete or failed, or `seconds` have passed.
  void playOut(double seconds) {
    // The trace is checked after each whole second, so this returns up to a second after the level
    // ends. Running out of time is not reported here; the caller's own checks have to notice it.
    for (double t = 0; t < seconds; t += 1.0) {
      runFor(1.0);
      if (!lines("analytics", "status", "complete").empty() || !lines("analytics", "status", "fail").empty())
        return;
    }
  }
  bool completed(int level) {
    // The score field of a complete line is compared with the level number, so finishing some
    // other level does not count.
    for (auto& l : lines("analytics", "status", "complete"))
      if (l["score"] == level) return true;
    return false;
  }
  /// Loop times of "stopped: NAME" lines, in order.
  std::vector<double> finishTimes() {
    std::vector<double> out;
    // rfind with position 0 can match only at the start of the text, which makes it a prefix test.
    for (auto& l : lines("log"))
      if (l["text"].get<std::string>().rfind("stopped: ", 0) == 0) out.push_back(l["t"].get<double>());
    return out;
  }
};

TEST_F(AutopilotTest, WinsTheRaceOfLevel7OnTheSceneBikeAndOnTheSlowestOne) {
  struct Case {
    const char* bike;
    bool slowest;
  };
  for (const Case& c : {Case{"as the scene sets it", false}, Case{"slowest bike of the garage", true}}) {
    SCOPED_TRACE(c.bike);
    launchBot(7);
    if (c.slowest) {
      BikeController& b = bike();
      // Set after launchBot has run its frame, because the level loader picks the bike in that
      // frame.
      b.topSpeed = 32.0f, b.acceleration = 8.4f, b.braking = 16.0f, b.handling = 0.92f;
    }
    playOut(150);
    EXPECT_TRUE(completed(7)) << "won within the time limit";
    // The position list has to begin with the player's row; the same row further down would give
    // another index.
    EXPECT_EQ(object("positionText")->getComponent<Text>()->text.rfind("1. Player \n", 0), 0u)
        << "first over the line";
    EXPECT_TRUE(lines("analytics", "status", "fail").empty());
    // Ends this game by hand so the next case launches a new one. Without clearing the trace, the
    // first win would stop the second playOut at once and satisfy completed(7).
    TearDown();
    clearTrace();
  }
}

TEST_F(AutopilotTest, RivalsFinishInAPlausibleOrderAndTimeWhenNobodyInterferes) {
  launchLevel(7);  // the player stays parked on the grid
  runFor(150);
  std::vector<double> t = finishTimes();
  ASSERT_EQ(t.size(), 5u) << "every rival crossed the line";
  // From 10 m behind the line, once round the lap; no faster than the fastest rival's top speed.
  std::ifstream in(std::string(TC_SOURCE_DIR) + "/content/levels/level07.json");
  nlohmann::json level = nlohmann::json::parse(in);
  const auto& pts = level["centerline"];
  double race = 10, fastest = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto& a = pts[i];
    const auto& b = pts[(i + 1) % pts.size()];
    race += std::hypot(b[0].get<double>() - a[0].get<double>(), b[1].get<double>() - a[1].get<double>());
  }
  for (const auto& r : level["rivals"]) fastest = std::max(fastest, r["topSpeed"].get<double>());
  const double go = 5.1, limit = 150;
  EXPECT_GT(t.front() - go, race / fastest) << "no faster than their top speed allows";
  EXPECT_LT(t.back() - go, limit - 10) << "within the time limit";
  EXPECT_GT(t.back() - t.front(), 1.5) << "spread out, not a procession";
  EXPECT_LT(t.back() - t.front(), 15.0) << "but a race";
  // With every rival in, the race is over: the parked player is listed last.
  ASSERT_EQ(gpm().posOrder.size(), 6u);
  EXPECT_EQ(gpm().posOrder.back(), gpm().player.get());
  EXPECT_EQ(gpm().playerPos, 6);
}

TEST_F(AutopilotTest, TapsThroughTheStoryAndTheFirstRunHelpOnItsOwn) {
  launchBot(1);  // a story level, on a first run
  // No scenario actions are scripted, so whatever closes the story and the help panel comes from
  // the bot.
  playOut(240);
  EXPECT_FALSE(lines("analytics", "status", "complete").empty());
  EXPECT_FALSE(gpm().tutorialPanel->activeSelf());
}

TEST_F(AutopilotTest, CompletesTheRideOfLevel8) {
  launchBot(8);
  playOut(180);
  EXPECT_TRUE(completed(8));
  EXPECT_TRUE(lines("analytics", "status", "fail").empty());
}

TEST_F(AutopilotTest, ScenarioActionsHoldTheControlsAndSwitchTheBotOnAndOff) {
  launchLevel(8);
  // The checks fall between these switches: 0.4 s before the throttle, 4.0 s as it is let go, 5.5
  // s before the bot, 6.5 s with the bot riding and 9.5 s after it is switched off.
  script("at 0.5 drive 1 0\nat 4 drive 0 0\nat 6 autopilot on\nat 9 autopilot off\n");
  runFor(0.4);
  glm::vec3 start = gpm().player->transform().position();
  runFor(3.6);
  EXPECT_GT(glm::distance(gpm().player->transform().position(), start), 20.0f) << "rode on the held throttle";
  EXPECT_GT(bike().speed(), 15.0f);
  runFor(1.5);
  EXPECT_EQ(Autopilot::current(), nullptr);
  runFor(1.0);
  // Fatal because the next line dereferences the bot.
  ASSERT_NE(Autopilot::current(), nullptr);
  EXPECT_GT(Autopilot::current()->command().throttle, 0.0f) << "the bot rides";
  runFor(3.0);
  EXPECT_EQ(Autopilot::current(), nullptr);
  EXPECT_FALSE(app().input().overrideActive()) << "the player has the controls back";
}

// The first corner of levels 1 and 9 after a long straight: the bot steering for it with the
// throttle held open runs wide past the road's edge into the barrier; the bot braking for it as
// it does stays on the road.
TEST_F(AutopilotTest, ACornerTakenAtTopSpeedRunsWideAndBrakingForItKeepsTheBikeOnTheRoad) {
  struct Corner {
    int level;
    glm::vec2 apex;  ///< a point of the level's road line in the corner
  };
  for (Corner c : {Corner{1, {10.0f, 274.8f}}, Corner{9, {3.4f, 235.4f}}}) {
    for (bool braking : {false, true}) {
      SCOPED_TRACE(testing::Message() << "level " << c.level << (braking ? ", braking" : ", throttle held"));
      launchBot(c.level);
      std::string error;
      std::optional<LevelData> data = LevelData::load(engine().config().contentDir, c.level, &error);
      ASSERT_TRUE(data) << error;
      std::vector<glm::vec3> points;
      for (const glm::vec2& p : data->centerline) points.emplace_back(p.x, 0.0f, p.y);
      RacingLine line;
      line.set(points, data->closed);
      const float corner = line.project({c.apex.x, 0, c.apex.y});
      // The bot's steering, its throttle held open whenever it asks for any (never a brake).
      if (!braking)
        BikeController::controlHook = [](BikeController&, float& throttle, float&) {
          if (throttle != 0) throttle = 1;
        };
      float widest = 0, fastest = 0;
      int knocks = 0;
      for (int i = 0; i < 90 * 10; ++i) {
        runFor(0.1);
        glm::vec3 at = gpm().player->transform().position();
        float s = line.project(at, 0, 0);
        // Metres past the corner, the start line's wrap-around counted as before it.
        float past = s - corner;
        if (past > line.length() * 0.5f) past -= line.length();
        if (past > 80) break;
        if (past < -60) {
          fastest = std::max(fastest, bike().speed());
          continue;
        }
        widest = std::max(widest, std::abs(glm::dot(at - line.pointAt(s), line.rightAt(s))));
        knocks = bike().knocks();
      }
      BikeController::controlHook = nullptr;
      EXPECT_GT(fastest, bike().topSpeed * 0.85f) << "came into it fast";
      if (braking) {
        EXPECT_LT(widest, data->width * 0.5f) << "on the road";
        EXPECT_EQ(knocks, 0);
      } else {
        EXPECT_GT(widest, data->width * 0.5f + 1.0f) << "ran wide";
        EXPECT_GT(knocks, 0) << "into the barrier";
      }
      TearDown();
      clearTrace();
    }
  }
}

}  // namespace
}  // namespace tc::test
