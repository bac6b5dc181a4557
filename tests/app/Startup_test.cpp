/*
 * Launches the game and checks that Splash is logged at 0 s and MainMenu within one 1/60 s frame
 * of 3 s.
 */
#include "support/game/GameFixture.h"

namespace tc::test {

class Startup : public GameFixture {};

TEST_F(Startup, SplashLoadsMainMenuAfterThreeSeconds) {
  launch();
  runFor(4.0);
  auto scenes = lines("scene");
  ASSERT_GE(scenes.size(), 2u);
  EXPECT_EQ(scenes[0]["name"], "Splash");
  EXPECT_EQ(scenes[0]["t"], 0.0);
  EXPECT_EQ(scenes[1]["name"], "MainMenu");
  EXPECT_NEAR(scenes[1]["t"].get<double>(), 3.0, 1.0 / 60 + 1e-9);
}

}  // namespace tc::test
