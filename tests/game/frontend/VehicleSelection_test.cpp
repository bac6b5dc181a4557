/*
 * Drives the vehicle carousel through its scene's buttons and compares the index, the name label,
 * the visible model and the value handed back to GameConstants::activeCharacter. Tests set
 * activeCharacter after start() and run a frame before looking, because the scene takes the value
 * up in that frame. Button presses then move currentCar, and leaving the scene carries the choice
 * out again.
 */
#include "game/frontend/VehicleSelection.h"

#include <algorithm>

#include "FrontendFixture.h"
#include "game/state/GameConstants.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

class VehicleSelectionTest : public FrontendFixture {
 protected:
  int current() { return engine().findObjectOfType<VehicleSelection>()->currentCar; }
  std::string name() { return object("carName")->getComponent<Text>()->getText(); }
};

TEST_F(VehicleSelectionTest, ShowsTheChosenVehicleAndWrapsOnlyForwards) {
  start("VehicleSelection");
  GameConstants::activeCharacter = 2;
  frame();
  EXPECT_EQ(current(), 2);
  EXPECT_EQ(name(), "VirarEved Erozi");
  EXPECT_TRUE(shown("smallCar"));
  EXPECT_FALSE(shown("largeCar"));
  struct Step {
    const char* button;
    int car;
    const char* name;
  };
  // Starting from 2, next wraps to 1, prev at 1 stays at 1, next goes to 2 and next wraps to 1
  // again. The order matters, as each step begins where the last one ended.
  for (const Step& s : {Step{"nextButton", 1, "Luxury Saloon"}, Step{"prevButton", 1, "Luxury Saloon"},
                        Step{"nextButton", 2, "VirarEved Erozi"}, Step{"nextButton", 1, "Luxury Saloon"}}) {
    SCOPED_TRACE(s.button);
    actNow(std::string("press ") + s.button);
    frame();
    EXPECT_EQ(current(), s.car);
    EXPECT_EQ(name(), s.name);
    EXPECT_EQ(shown("largeCar"), s.car == 1);
    EXPECT_EQ(shown("smallCar"), s.car == 2);
  }
  EXPECT_TRUE(lines("sound").empty()) << "the carousel plays no click";
}

TEST_F(VehicleSelectionTest, ABikeNumberChangesNothingOnScreenUntilItReachesAVehicle) {
  start("VehicleSelection");
  GameConstants::activeCharacter = 5;
  runFor(0.2);
  EXPECT_EQ(current(), 5);
  EXPECT_TRUE(lines("active").empty());
  EXPECT_TRUE(lines("text").empty());
  // From 5 the three presses give 4, 3 and then 2. Only 2 has a name to write, so the text trace
  // stays empty until the last press.
  for (int expected : {4, 3}) {
    actNow("press prevButton");
    frame();
    EXPECT_EQ(current(), expected);
  }
  EXPECT_TRUE(lines("text").empty());
  actNow("press prevButton");
  frame();
  EXPECT_EQ(name(), "VirarEved Erozi");
}

TEST_F(VehicleSelectionTest, LogsTheCurrentVehicleEveryFrame) {
  start("VehicleSelection");
  GameConstants::activeCharacter = 5;
  for (int i = 0; i < 10; ++i) frame();
  auto texts = logTexts();
  // Ten frames must give exactly ten lines, so the frame that starts the scene has to log as well.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "currentCar: 5"), 10);
}

TEST_F(VehicleSelectionTest, LeavingWritesTheVehicleBack) {
  start("VehicleSelection");
  GameConstants::activeCharacter = 6;
  frame();
  actNow("press selectButton");
  EXPECT_EQ(activeScene(), "LevelSelection");
  EXPECT_EQ(GameConstants::activeCharacter, 6) << "a bike number is written back as it is";
  EXPECT_EQ(lines("sound", "object", "btnSound").size(), 1u);
  actNow("call LevelSelection.toVehicleSelection");
  frame();  // the new scene's start
  // 6 lies past the last vehicle, so next wraps to 1 instead of going on to 7.
  actNow("press nextButton");
  actNow("press selectButton");
  EXPECT_EQ(GameConstants::activeCharacter, 1);
  // Bike 2 is locked on a fresh install: shown, but the rider keeps bike 1.
  actNow("call LevelSelection.toVehicleSelection");
  frame();
  actNow("press nextButton");
  actNow("press selectButton");
  EXPECT_EQ(GameConstants::activeCharacter, 1) << "a fresh install rode locked bike 2";
  actNow("call LevelSelection.toVehicleSelection");
  actNow("press menuButton");
  EXPECT_EQ(activeScene(), "MainMenu");
}

}  // namespace tc::test
