// Laps, the finish order and the live position in a real race level (7: no story), through the
// level's own triggers and colliders.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <set>

#include "game/play/PlayFixture.h"
#include "game/play/PositionSystem.h"
#include "game/state/GameConstants.h"
#include "platform/packages/CarController.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

namespace {

// Each test begins just after "GO!!!", when the rivals' cars are already released; a test that
// checks a finisher being stopped depends on that. Level 7 takes one lap, so a single ride()
// finishes a rider.
class RaceStandingsTest : public PlayFixture {
 protected:
  void SetUp() override {
    start(7);
    runFor(kGo + 0.1);
  }
  // The parameter hides the fixture's object() lookup, so the call needs this->. A missing object
  // is not checked and would crash the test rather than fail it.
  std::string text(const std::string& object) { return this->object(object)->getComponent<Text>()->text; }
};

// The standings text is compared straight after ride(), with no frame in between, so it must be
// written inside the trigger call itself. The lap text is read only after 0.1 s. The rival then
// adds its line below the player's without changing the first.
TEST_F(RaceStandingsTest, ThePlayerFinishingFirstWinsAndRivalsAreListedBelow) {
  ride(player());
  EXPECT_EQ(gpm().playerPos, 1);
  EXPECT_EQ(text("positionText"), "1. Player \n");
  EXPECT_EQ(text("positionText2"), "1. Player \n");
  const double finished = now();
  runFor(0.1);
  EXPECT_EQ(text("lapText"), "1 / 1");
  ride(rival(2));
  const std::string second = rival(2).bikerName;
  EXPECT_EQ(text("positionText"), "1. Player \n2. " + second + " \n");
  // With the 0.1 s above this makes 3.2 s since the finish, just past the 3 s delay before the
  // complete panel. The delay is measured from the trace, within two frames.
  runFor(3.1);
  EXPECT_TRUE(shown("levelCompletePanel"));
  EXPECT_NEAR(activeAt("levelCompletePanel", true) - finished, 3.0, 2 * kFrame);
  EXPECT_FALSE(shown("levelFailPanel"));
}

// With both finishes at the same clock time, only the order of the trigger calls can separate
// them. The rival's later call must not turn the pending win into a loss.
TEST_F(RaceStandingsTest, FirstOverTheLineWinsWhenARivalCrossesInTheSameFrame) {
  ride(player());
  ride(rival(1));  // no frame between: a photo finish
  EXPECT_EQ(text("positionText"), "1. Player \n2. " + rival(1).bikerName + " \n");
  runFor(3.2);
  EXPECT_TRUE(shown("levelCompletePanel"));
  EXPECT_FALSE(shown("levelFailPanel"));
}

// Reaching the line is not enough to pass the level: with three finishers already listed the
// player takes place 3 + 1 = 4, and the fail panel comes up instead of the complete panel.
TEST_F(RaceStandingsTest, ThreeRivalsAheadPutThePlayerFourthAndTheLevelFails) {
  for (int i = 1; i <= 3; ++i) ride(rival(i));
  ride(player());
  EXPECT_EQ(gpm().playerPos, 4);
  EXPECT_EQ(text("positionText"), "1. " + rival(1).bikerName + " \n2. " + rival(2).bikerName + " \n3. " +
                                      rival(3).bikerName + " \n4. Player \n");
  runFor(3.2);
  EXPECT_TRUE(shown("levelFailPanel"));
  EXPECT_FALSE(shown("levelCompletePanel"));
}

// Four of the five rivals finishing leaves the race open. The fifth ends it within 0.1 s, without
// the 3 s wait that follows the player's own finish, and the player is added as number 5 + 1 = 6.
TEST_F(RaceStandingsTest, ARaceEndsLostOnceEveryRivalHasFinishedWithThePlayerListedLast) {
  std::string list;
  for (int i = 1; i <= 4; ++i) {
    ride(rival(i));
    list += std::to_string(i) + ". " + rival(i).bikerName + " \n";
  }
  runFor(0.5);
  EXPECT_FALSE(shown("levelFailPanel")) << "one rival is still racing";
  ride(rival(5));
  list += "5. " + rival(5).bikerName + " \n6. Player \n";
  runFor(0.1);
  ASSERT_TRUE(shown("levelFailPanel"));
  EXPECT_EQ(text("failReasonText"), "Every rival finished: you are 6th");
  EXPECT_EQ(text("positionText"), list);
}

// Ending the run early still completes the list: the player goes below the one rival that
// finished, and the rivals still riding are left out.
TEST_F(RaceStandingsTest, ARaceLostBeforeTheLineListsThePlayerAfterTheFinishers) {
  ride(rival(1));
  actNow("call GamePlayManager.GameOver");
  runFor(0.1);
  EXPECT_EQ(text("positionText"), "1. " + rival(1).bikerName + " \n2. Player \n");
}

// The first lap crossing only opens the lap, the mid trigger makes the next crossing count, and
// the second crossing finishes. Control is therefore checked before and after that last call,
// which must take it away at once.
TEST_F(RaceStandingsTest, AFinishingRivalStopsAndIsLogged) {
  Enemy& r = rival(1);
  auto* car = r.gameObject().getComponent<CarController>();
  ASSERT_TRUE(car->canBeControlled);  // released at "GO!!!"
  leave(r, "lap");
  leave(r, "mid");
  EXPECT_TRUE(car->canBeControlled);
  leave(r, "lap");
  EXPECT_FALSE(car->canBeControlled);
  EXPECT_TRUE(logged("stopped: rival1"));
  ASSERT_EQ(gpm().posOrder.size(), 1u);
  EXPECT_EQ(gpm().posOrder[0], &r.gameObject());
  EXPECT_EQ(gpm().playerPos, 8);  // the player has not finished
}

// A lap crossing counts only when the mid trigger was left since the previous one, so jitter on
// the line cannot finish a race. Here lap goes 0, 1, 1 over the first two calls. Leaving mid twice
// is worth no more than once, and the next crossing completes the level.
TEST_F(RaceStandingsTest, LeavingTheLapLineTwiceWithoutTheMidTriggerCountsOnce) {
  Player& p = player();
  leave(p, "lap");
  leave(p, "lap");
  EXPECT_EQ(p.lap, 1);
  EXPECT_EQ(gpm().playerLap, 1);
  EXPECT_FALSE(GameConstants::isLevelComplete);
  EXPECT_TRUE(gpm().posOrder.empty());
  leave(p, "mid");
  leave(p, "mid");
  leave(p, "lap");
  EXPECT_TRUE(GameConstants::isLevelComplete);
  EXPECT_EQ(gpm().posOrder.size(), 1u);
}

TEST_F(RaceStandingsTest, RivalNamesComeFromTheNameListEachOncePerRace) {
  std::set<std::string> names;
  for (int i = 1; i <= 5; ++i) {
    Enemy& r = rival(i);
    ASSERT_EQ(r.nameArray.size(), 13u);
    EXPECT_NE(std::find(r.nameArray.begin(), r.nameArray.end(), r.bikerName), r.nameArray.end());
    // The set drops duplicates, so five entries after five rivals prove that the names differ.
    names.insert(r.bikerName);
  }
  EXPECT_EQ(names.size(), 5u) << "two rivals of one race share a name";
}

/// On the grid before "GO!!!": nobody moves, so only the overtakes made here count.
class LivePositionTest : public PlayFixture {
 protected:
  std::string text(const std::string& object) { return this->object(object)->getComponent<Text>()->text; }
};

// The run stops at about 0.5 s, long before "GO!!!", so the riders keep their grid places and each
// reported pass contradicts the real order.
TEST_F(LivePositionTest, OvertakeReportsTheRaceOrderDoesNotBearOutChangeNothing) {
  start(7);
  runFor(0.5);
  // The player starts fourth: rivals 1..3 ahead (front trigger armed), the others behind.
  GamePlayManager& g = gpm();
  ASSERT_EQ(g.PositionInt, 4);
  // This is the collider the overtake triggers answer to. Using it makes sure that a report is
  // refused because of the race order and not because the wrong collider left.
  Collider& check = *object("check")->getComponent<Collider>();
  for (int rivalNo : {1, 2, 3, 4, 5}) {
    GameObject* r = engine().find("rival" + std::to_string(rivalNo));
    const bool ahead = rivalNo <= 3;
    GameObject* armed = r->findChild(ahead ? "frontTrigger" : "backTrigger");
    ASSERT_TRUE(armed->activeSelf()) << rivalNo;
    EXPECT_FALSE(r->findChild(ahead ? "backTrigger" : "frontTrigger")->activeSelf()) << rivalNo;
    // Nobody moves on the grid: a pass reported by the armed trigger did not happen.
    armed->getComponent<PositionSystem>()->onTriggerExit(check);
    // A trigger that stays armed shows that the refused report left the rival's side unchanged,
    // not just the number.
    EXPECT_TRUE(armed->activeSelf()) << rivalNo;
    frame();
  }
  EXPECT_EQ(g.PositionInt, 4);
  EXPECT_EQ(text("Dialog"), "4TH");
}

// EXPECT_STREQ compares the characters, while the two out-of-range places must return a null
// pointer, which a caller has to check before using the text.
TEST(PositionSystemText, PlacesOneToEightOnly) {
  const std::pair<int, const char*> cases[] = {{1, "1ST"}, {2, "2ND"}, {3, "3RD"}, {4, "4TH"}, {8, "8TH"}};
  for (auto [n, want] : cases) EXPECT_STREQ(PositionSystem::placeText(n), want) << n;
  EXPECT_EQ(PositionSystem::placeText(0), nullptr);
  EXPECT_EQ(PositionSystem::placeText(9), nullptr);
}

// Two filters are tried: colliders other than "check" are ignored at any time, and even "check" is
// ignored once the level is complete. The flag is set directly so that no finish has to be played
// out.
TEST_F(RaceStandingsTest, OvertakeTriggersIgnoreOtherCollidersAndTheFinishedRace) {
  GameObject* front = engine().find("rival1")->findChild("frontTrigger");
  auto* ps = front->getComponent<PositionSystem>();
  ps->onTriggerExit(trigger("lap"));
  ps->onTriggerExit(*gpm().player->getComponent<Collider>());  // the bike's body is tagged "Player"
  EXPECT_EQ(gpm().PositionInt, 4);
  EXPECT_TRUE(front->activeSelf());
  GameConstants::isLevelComplete = true;
  ps->onTriggerExit(*object("check")->getComponent<Collider>());
  EXPECT_EQ(gpm().PositionInt, 4);
}

class WarpRaceTest : public PlayFixture {};

// Triggers report on leaving, so each warp fires the one the bike was standing in: 6.5 leaves lap,
// 7.0 leaves mid and 7.5 leaves lap again. The warp back to the start is what finishes the race,
// hence the lower bound of 7.5.
TEST_F(WarpRaceTest, CrossingLapMidLapByWarpFinishesThePlayerFirst) {
  launchLevel(7);
  script(
      "at 6.0 warp tag:lap\n"
      "at 6.5 warp tag:mid\n"
      "at 7.0 warp tag:lap\n"
      "at 7.5 warp start\n");
  runFor(7.7);
  EXPECT_EQ(object("lapText")->getComponent<Text>()->text, "1 / 1");
  EXPECT_EQ(object("positionText")->getComponent<Text>()->text, "1. Player \n");
  EXPECT_EQ(gpm().playerPos, 1);
  const double finished = timeOf("text", "object", "positionText");
  EXPECT_GE(finished, 7.5);
  runFor(3.2);
  EXPECT_NEAR(activeAt("levelCompletePanel", true) - finished, 3.0, 2 * kFrame);
  // At rest on the marker after the last warp.
  GameObject* bike = gpm().player.get();
  EXPECT_LT(
      glm::distance(bike->transform().position(), engine().find("startingPoint")->transform().position()),
      0.5f);
}

// A scenario step whose target cannot be found ends the run with exit status 3 and keeps the
// reason as text, so a mistyped tag cannot pass unnoticed.
TEST_F(WarpRaceTest, AWarpToNothingStopsTheRun) {
  launchLevel(7);
  script("at 0.5 warp tag:nosuch\n");
  runFor(1.0);
  EXPECT_EQ(app().exitStatus(), 3);
  EXPECT_NE(app().scenario().error().find("no active object tagged 'nosuch'"), std::string::npos);
}

// Covers each valid place; place i is compared with want[i - 1] because the array starts at 0.
TEST(PositionSystemText, PlacesOneToEight) {
  const char* want[] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH", "8TH"};
  for (int i = 1; i <= 8; ++i) EXPECT_STREQ(PositionSystem::placeText(i), want[i - 1]) << i;
  EXPECT_EQ(PositionSystem::placeText(0), nullptr);
  EXPECT_EQ(PositionSystem::placeText(9), nullptr);
}

class LevelTwentyOneTest : public PlayFixture {};

TEST_F(LevelTwentyOneTest, LapCrossingsAreIgnoredAfterTheLastLevel) {
  start(21);
  runFor(0.2);
  ASSERT_NE(gpm().player, nullptr);  // the bike is still chosen
  // No level is set up: use any race's lap trigger, as a stray crossing would.
  GameObject* lapObj = nullptr;
  // The null test keeps the first lap trigger found and stops later ones from replacing it.
  engine().activeScene()->forEach([&](GameObject& o) {
    if (!lapObj && o.compareTag("lap")) lapObj = &o;
  });
  ASSERT_NE(lapObj, nullptr);
  Player& p = player();
  // In a race the first of these crossings would already raise the lap to 1. Here the count stays
  // 0, nobody enters the finish order and the lap text is never written.
  for (int i = 0; i < 3; ++i) p.onTriggerExit(*lapObj->getComponent<Collider>());
  EXPECT_EQ(p.lap, 0);
  EXPECT_EQ(gpm().playerLap, 0);
  EXPECT_TRUE(gpm().posOrder.empty());
  EXPECT_FALSE(GameConstants::isLevelComplete);
  EXPECT_TRUE(lines("text", "object", "lapText").empty());
}

}  // namespace
}  // namespace tc::test
