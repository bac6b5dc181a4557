// The true race order, the live display kept to it, the heads-up layout, the result panels'
// texts and the story's relation to the display, in the shipped GamePlay scene.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PlayFixture.h"
#include "game/play/MiniMap.h"
#include "game/play/PositionSystem.h"
#include "game/play/RaceStandings.h"
#include "game/play/TimeTrial.h"
#include "game/services/Leaderboard.h"
#include "game/state/Prefs.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

TEST(RaceStandingsProgress, LapsThenMetresFromTheLapLine) {
  // A 1000 m lap whose line lies at arc length 900.
  struct Case {
    const char* what;
    float s;
    int lap;
    bool isPass;
    float want;
  } cases[] = {
      {"on the grid, 20 m behind the line", 880, 0, false, -20},
      {"over the line, its exit not reported yet", 905, 0, false, 5},
      {"over the line, counted", 905, 1, true, 5},
      {"half a lap on, past the mid trigger", 400, 1, false, 500},
      {"just short of the finish", 899, 1, false, 999},
      {"over the finish, its exit not reported yet", 902, 1, false, 1002},
      {"second lap, counted", 950, 2, true, 1050},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(RaceStandings::progress(c.s, 900, 1000, c.lap, c.isPass), c.want, 1e-3f) << c.what;
}

TEST(ResultTexts, OrdinalsAndTimes) {
  const std::pair<int, const char*> ordinals[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                                  {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}};
  for (auto [n, want] : ordinals) EXPECT_EQ(GamePlayManager::ordinal(n), want) << n;
  EXPECT_EQ(GamePlayManager::formatTime(83.456), "1:23.46");
  EXPECT_EQ(GamePlayManager::formatTime(59.999), "1:00.00");
  EXPECT_EQ(GamePlayManager::formatTime(-1), "0:00.00");
}

class HudTest : public PlayFixture {
 protected:
  std::string text(const std::string& name) {
    GameObject* o = object(name);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : std::string();
  }
  struct Box {
    std::string name;
    glm::vec4 r;
    int parent = -1;                 ///< index of the box this one sits on (a backing plate), or -1
    const Text* text = nullptr;      ///< its text, when it has one
    const UIImage* image = nullptr;  ///< its image, when it has one
  };
  /// The visible elements of the display and of the level's own canvases, down to the texts on
  /// their backing plates, and the minimap's view, in reference pixels.
  std::vector<Box> hudBoxes() {
    std::vector<Box> out;
    UiLayout layout;
    Scene* s = engine().activeScene();
    layout.build(std::span<Scene* const>(&s, 1));
    auto isCanvas = [](const GameObject* o) {
      return o && (o->name() == "mainCanvas" || o->name() == "raceStart" || o->name() == "timer");
    };
    for (const UiNode& n : layout.nodes()) {
      if (!n.object || n.parent < 0) continue;
      const GameObject* parent = n.object->parent();
      const bool top = isCanvas(parent);
      const bool onPlate = !top && parent && isCanvas(parent->parent());
      if (!top && !onPlate) continue;
      if (!n.text && !n.image && !n.button) continue;
      if (n.text && n.text->text.empty() && !n.image) continue;
      int at = -1;
      if (onPlate)
        for (size_t i = 0; i < out.size(); ++i)
          if (out[i].name == parent->name()) at = static_cast<int>(i);
      out.push_back({n.object->name(), n.rect, at, n.text, n.image});
    }
    if (GameObject* m = object("minimap"); m && m->activeInHierarchy()) {
      const glm::vec4 v = m->getComponent<MiniMap>()->viewport;
      out.push_back({"minimap", {v.x * 1280, v.y * 720, v.z * 1280, v.w * 720}});
    }
    return out;
  }
  /// Where the named object is laid out now, in reference pixels; nothing when it is not shown.
  std::optional<glm::vec4> rectOf(const std::string& name) {
    UiLayout layout;
    Scene* s = engine().activeScene();
    layout.build(std::span<Scene* const>(&s, 1));
    GameObject* o = engine().find(name);
    const int i = o && o->activeInHierarchy() ? layout.indexOf(o) : -1;
    if (i < 0) return std::nullopt;
    return layout.nodes()[static_cast<size_t>(i)].rect;
  }
  static bool overlap(const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
  }
  static bool inside(const glm::vec4& a, const glm::vec4& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.z <= b.x + b.z && a.y + a.w <= b.y + b.w;
  }
  /// Snow, fog and bright skies lie behind the display: every text of it reads on a backing of
  /// its own or of its plate.
  void expectTextsOnBackings() {
    const auto boxes = hudBoxes();
    int texts = 0;
    for (const Box& b : boxes) {
      if (!b.text || b.text->text.empty()) continue;
      ++texts;
      const UIImage* backing = b.image && b.image->enabled() ? b.image : nullptr;
      if (!backing && b.parent >= 0) {
        const UIImage* plate = boxes[static_cast<size_t>(b.parent)].image;
        if (plate && plate->enabled()) backing = plate;
      }
      ASSERT_NE(backing, nullptr) << b.name << " (\"" << b.text->text << "\") has no backing";
      EXPECT_GE(backing->color.a, 0.4f) << b.name;
    }
    EXPECT_GE(texts, 4);
  }
  void expectNoOverlap(const std::vector<std::string>& mustShow) {
    auto boxes = hudBoxes();
    for (const std::string& name : mustShow)
      EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.name == name; }))
          << name << " is not on the display";
    for (size_t i = 0; i < boxes.size(); ++i) {
      const glm::vec4& r = boxes[i].r;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.z <= 1280 && r.y + r.w <= 720)
          << boxes[i].name << " off screen";
      if (boxes[i].parent >= 0) {
        EXPECT_TRUE(inside(r, boxes[static_cast<size_t>(boxes[i].parent)].r))
            << boxes[i].name << " spills off its plate";
      }
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        if (boxes[j].parent == static_cast<int>(i)) continue;  // a text on its own plate
        EXPECT_FALSE(overlap(boxes[i].r, boxes[j].r)) << boxes[i].name << " overlaps " << boxes[j].name;
      }
    }
  }
};

TEST_F(HudTest, RaceDisplayShowsPlaceLapsSpeedTimerAndMinimapApart) {
  start(7, {{"tutorial", 1}});
  runFor(kGo + 0.5);
  expectNoOverlap({"Dialog", "lapLabel", "lapText", "speedText", "pauseButton", "text", "minimap"});
  expectTextsOnBackings();
  EXPECT_EQ(text("Dialog"), "4TH");
  EXPECT_EQ(text("lapLabel"), "LAP");
  EXPECT_EQ(text("lapText"), "0 / 1");
}

TEST_F(HudTest, RideDisplayCountsCheckpointsAndHidesThePlace) {
  start(8, {{"tutorial", 1}});
  runFor(0.5);
  expectNoOverlap({"lapLabel", "lapText", "speedText", "pauseButton", "text", "minimap"});
  expectTextsOnBackings();
  EXPECT_FALSE(shown("Dialog"));
  EXPECT_EQ(text("lapLabel"), "CHECKPOINT");
  EXPECT_EQ(text("lapText"), "0 / 4");
}

// The time trial's results, alone in the middle or moved aside for the leaderboard beside them
// (sharing on, the board offline), cover none of the riding display's readouts.
TEST_F(HudTest, TimeTrialResultsCoverNoReadout) {
  for (const bool sharing : {false, true}) {
    SCOPED_TRACE(sharing ? "with the board" : "alone");
    Options o;
    o.level = 7;
    o.config = dataDir() + "/board.json";
    // Nothing listens on the discard port: the board says it is offline.
    std::ofstream(o.config)
        << R"({"analytics": {"secretKey": "k"}, "leaderboard": {"endpoint": "http://127.0.0.1:9"}})";
    launch(o);
    if (sharing) {
      Prefs::setInt(GameConstants::privacy, 1);
      std::string why;
      ASSERT_TRUE(Leaderboard::get()->setName("Kai_7", &why)) << why;
      ASSERT_TRUE(Leaderboard::get()->setSharing(true, &why)) << why;
    }
    TimeTrial::enabled = true;
    engine().loadScene("GamePlay");
    frame();
    frame();
    ASSERT_NE(TimeTrial::current(), nullptr);
    runFor(kGo + 0.5);
    ASSERT_TRUE(rectOf("lapText")) << "no lap counter while riding";
    gpm().LevelComplete();
    frame();
    TimeTrial::enabled = false;
    std::vector<glm::vec4> results;
    for (const char* panel : {"timeTrialPanel", "ttBoardPanel"})
      if (auto r = rectOf(panel)) results.push_back(*r);
    ASSERT_EQ(results.size(), sharing ? 2u : 1u);
    for (const Box& b : hudBoxes())
      for (const glm::vec4& r : results) EXPECT_FALSE(overlap(b.r, r)) << b.name << " under the results";
  }
}

TEST_F(HudTest, GridPlaceIsShownFromTheStartAndCorrectedWhenATriggerMisses) {
  start(7, {{"tutorial", 1}});
  frame();
  EXPECT_EQ(gpm().truePlace(), 4);
  EXPECT_EQ(gpm().PositionInt, 4);
  // A trigger report that the order does not bear out changes nothing...
  GameObject* front = engine().find("rival1")->findChild("frontTrigger");
  ASSERT_NE(front, nullptr);
  front->getComponent<PositionSystem>()->onTriggerExit(
      *gpm().player->findChild("check")->getComponent<Collider>());
  EXPECT_EQ(gpm().PositionInt, 4);
  // ...and a display set wrong is brought back to the true place within a fraction of a second.
  gpm().PositionInt = 2;
  runFor(0.3);
  EXPECT_EQ(gpm().PositionInt, 4);
  EXPECT_EQ(text("Dialog"), "4TH");
}

TEST_F(HudTest, ACompletionBeforeTheStartStoresNoBestTime) {
  start(7, {{"tutorial", 1}});
  gpm().testing();
  runFor(3.3);
  ASSERT_TRUE(shown("levelCompletePanel"));
  EXPECT_EQ(stored("bestTime7"), -1);
  EXPECT_EQ(text("raceTimeText"), "");
  EXPECT_FALSE(shown("newBestBadge"));
}

TEST_F(HudTest, StoryShotsShowNoMinimapAndTheHelpWaitsForTheCountdown) {
  start(2);
  runFor(1.0);
  ASSERT_TRUE(shown("dialogBox"));
  EXPECT_FALSE(object("minimap")->activeInHierarchy());
  EXPECT_FALSE(shown("tutorialPanel"));
  EXPECT_FALSE(shown("skipStoryButton")) << "a first run of the story is not skippable";
  gpm().skipStory();
  EXPECT_TRUE(shown("dialogBox"));
  // Pause and result panels lie above the fade overlays.
  auto order = [&](const char* name) { return object(name)->getComponent<Canvas>()->sortOrder; };
  EXPECT_GT(order("panelsCanvas"), order("fadeCanvas"));
}

TEST_F(HudTest, EscSkipsOnlyAReplayedStory) {
  start(2);
  runFor(1.0);
  actNow("key back");
  EXPECT_TRUE(shown("dialogBox")) << "a first run of the story plays on";
  start(2, {{"storySeen2", 1}});
  runFor(1.0);
  ASSERT_TRUE(shown("dialogBox"));
  actNow("key back");
  EXPECT_FALSE(shown("dialogBox"));
  EXPECT_EQ(text("countDownTxt"), "3");
}

TEST_F(HudTest, AReplayedStoryIsSkippedToTheCountdown) {
  start(2, {{"unlockedLevels", 3}});
  runFor(1.0);
  ASSERT_TRUE(shown("skipStoryButton"));
  actNow("press skipStoryButton");
  EXPECT_FALSE(shown("dialogBox"));
  EXPECT_TRUE(object("level2")->findChild("raceStart")->activeInHierarchy());
  EXPECT_EQ(text("countDownTxt"), "3");
  EXPECT_EQ(stored("storySeen2"), 1);
  runFor(kGo + 0.2);
  EXPECT_EQ(text("countDownTxt"), "GO!!!");
  EXPECT_TRUE(object("minimap")->activeInHierarchy());
}

}  // namespace tc::test
