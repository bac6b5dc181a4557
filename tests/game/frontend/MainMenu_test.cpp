/*
 * Runs the main menu from the splash onwards and checks what it stores, which scenes its buttons
 * open and when, the links it hands out, the exit panel and the promotion panels. Presses go
 * through the scenario runner and results come from the trace, which is usually cleared after the
 * menu has settled so that only the press under test is counted. Some moves happen at once, while
 * the one to vehicle selection is timed and depends on the menu's clock running. The promotion
 * flags are static and carry over between scenes.
 */
#include <fstream>

#include "FrontendFixture.h"
#include "game/state/GameConstants.h"
#include "platform/app/Application.h"
#include "platform/core/Time.h"

namespace tc::test {

class MainMenuTest : public FrontendFixture {};

TEST_F(MainMenuTest, SplashOpensMainMenuAfterThreeSecondsAndFirstStartCreatesProgress) {
  // Launched without naming a scene, so the game begins at the splash. start() would also clear
  // the trace, and the first-run write is wanted here.
  launch();
  script("at 1.0 key back\n");  // the splash reads no input
  runFor(3.5);
  EXPECT_NEAR(sceneTime("MainMenu"), 3.0, kFrame);
  auto writes = lines("store", "key", "unlockedLevels");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0]["value"], 1);
  EXPECT_TRUE(lines("store_flush").empty()) << "the first-run write is left to the store's own flushing";
  EXPECT_EQ(stored("unlockedLevels"), 1);
}

TEST_F(MainMenuTest, StoredProgressIsLeftAlone) {
  start("MainMenu", {{"unlockedLevels", 7}});
  // Time for the menu's start to run. The trace was cleared after the 7 was stored, so a line for
  // this key could only be the menu overwriting it.
  runFor(0.5);
  EXPECT_TRUE(lines("store", "key", "unlockedLevels").empty());
  EXPECT_EQ(stored("unlockedLevels"), 7);
}

TEST_F(MainMenuTest, StartSetsNormalSpeedAndLandscape) {
  start("MainMenu");
  Time::setTimeScale(0);  // as a paused level leaves it
  // Scheduled half a second ahead, after the menu's start has had the chance to undo the zero time
  // scale.
  act(0.5, "call MainMenu.toVehicleSelection");
  runFor(4.0);
  EXPECT_EQ(Time::timeScale(), 1.0);
  EXPECT_EQ(Application::screenOrientation(), ScreenOrientation::LandscapeLeft);
  // sceneTime() is -1 if the scene never came, so a positive value proves the move happened.
  EXPECT_GT(sceneTime("VehicleSelection"), 0) << "the timed move must run after a pause";
}

TEST_F(MainMenuTest, VehicleSelectionTimelineStandsStillOnlyWhileTheAdvertIsUp) {
  start("MainMenu", {{"privacy", 1}});
  runFor(0.5);
  clearTrace();
  act(0, "press vehiclesButton");
  // Three seconds for the move, with the rest as room for the time an advert holds it up.
  runFor(6.0);
  double press = timeOf("ad", "op", "showMREC");
  ASSERT_GE(press, 0);
  // Compared exactly: the click, the loading panel and the banner request all belong to the frame
  // of the press.
  EXPECT_EQ(timeOf("sound", "object", "btnSound"), press);
  EXPECT_EQ(timeOf("active", "object", "loading"), press);
  EXPECT_NEAR(timeOf("ad", "op", "showPlayButtonInterstitial") - press, 1.5, kFrame);
  auto vehicle = sceneLine("VehicleSelection");
  ASSERT_FALSE(vehicle.is_null());
  // The 3 s move counts the menu's own time: it stands still while the interstitial is up.
  const double shown = timeOf("adnet", "event", "show"), closed = timeOf("adnet", "event", "closed");
  // Stays 0 unless an advert was both shown and closed. Shown at 1.5 s and closed at 2.5 s after
  // the press, it holds the menu for 1 s and the move is due at 4 s.
  const double held = shown >= 0 && closed >= shown ? closed - shown : 0.0;
  EXPECT_NEAR(vehicle["t"].get<double>() - press, 3.0 + held, 2 * kFrame);
  // Hidden right after the request: in the frame whose end activates the new scene.
  auto hide = lines("ad", "op", "hideMREC");
  ASSERT_EQ(hide.size(), 1u);
  EXPECT_EQ(hide[0]["frame"], vehicle["frame"]);
}

TEST_F(MainMenuTest, ImmediateMovesAndTheIntro) {
  struct Case {
    const char* button;
    const char* scene;
    bool loadingScreen;
  };
  for (const Case& c :
       {Case{"playButton", "CharacterSelection", true}, Case{"levelsButton", "LevelSelection", false},
        Case{"introButton", "CutScene", true}}) {
    SCOPED_TRACE(c.button);
    start("MainMenu");
    runFor(0.2);
    // Drops what the menu's own start wrote, so that sound and loading lines below come from the
    // press.
    clearTrace();
    actNow(std::string("press ") + c.button);
    EXPECT_EQ(activeScene(), c.scene);
    EXPECT_FALSE(lines("sound", "object", "btnSound").empty());
    // Comparing the two truth values checks both ways: the panel must appear for some moves and
    // must not for the others.
    EXPECT_EQ(!lines("active", "object", "loading").empty(), c.loadingScreen);
    TearDown();
  }
}

TEST_F(MainMenuTest, IntroStoresEntryCheckWithAFlush) {
  start("MainMenu");
  runFor(0.2);
  clearTrace();
  actNow("call MainMenu.toIntro");
  auto w = lines("store", "key", "entryCheck");
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0]["value"], 0);
  // The flush is part of what toIntro() promises: the key is written out at once, unlike the
  // first-run progress.
  EXPECT_EQ(lines("store_flush").size(), 1u);
}

TEST_F(MainMenuTest, StoreButtonsOpenTheConfiguredLinks) {
  start("MainMenu");
  runFor(0.2);
  actNow("press rateButton");
  actNow("press moreAppsButton");
  auto urls = lines("url");
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0]["url"], "https://store.example.com/store/apps/details?id=city.throttle.game");
  EXPECT_EQ(urls[1]["url"], "https://store.example.com/store/apps/developer?id=Throttle+City+Studio");
  EXPECT_EQ(lines("sound", "object", "btnSound").size(), 2u);
}

TEST_F(MainMenuTest, BackKeyWithStoredConsentOpensTheExitPanelAndOnlyYesQuits) {
  start("MainMenu", {{"privacy", 1}});
  runFor(0.2);
  actNow("key back");
  EXPECT_TRUE(shown("exitPanel"));
  // Guards against the back key acting as a toggle that would close the panel again.
  actNow("key back");
  EXPECT_TRUE(shown("exitPanel")) << "a second press keeps the panel open";
  actNow("press noButton");
  EXPECT_FALSE(shown("exitPanel"));
  // Checked before the yes button is pressed, so neither the back key nor the no button can have
  // asked to quit.
  EXPECT_TRUE(lines("quit").empty());
  actNow("press exitButton");
  EXPECT_TRUE(shown("exitPanel"));
  actNow("press yesButton");
  EXPECT_EQ(lines("quit").size(), 1u);
  // Once from this scene's quit handler, once from the ad facade's quit hook.
  EXPECT_EQ(designEvents("GameExitted:MainMenu:1"), 2u);
}

TEST_F(MainMenuTest, CrossPromotionShowsOncePerLevelRun) {
  start("MainMenu");
  frame();
  EXPECT_TRUE(shown("bigLocalAd"));
  EXPECT_TRUE(shown("smallLocalAd"));
  // Showing the panels uses up the flag, which is why the return from the level list below finds
  // them hidden.
  EXPECT_FALSE(GameConstants::LocalAdMM);
  actNow("press levelsButton");
  // Calls the method by name, so the way back does not depend on that screen's button.
  actNow("call LevelSelection.toMainMenu");
  frame();
  ASSERT_EQ(activeScene(), "MainMenu");
  EXPECT_FALSE(shown("bigLocalAd")) << "not again when coming back from another menu";
  EXPECT_FALSE(shown("smallLocalAd"));
  GameConstants::LocalAdMM = true;  // what every level start does
  actNow("press levelsButton");
  actNow("call LevelSelection.toMainMenu");
  frame();
  EXPECT_TRUE(shown("bigLocalAd"));
  EXPECT_TRUE(shown("smallLocalAd"));
}

}  // namespace tc::test

namespace tc::test {

TEST_F(MainMenuTest, LinksComeFromTheConfiguration) {
  TempDir dir;
  // The folder object has to outlive the launch, which reads the file from it.
  std::string file = (dir / "links.json").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the game opens it.
  std::ofstream(file)
      << R"({"links": {"privacy": "https://example.net/p", "storeBase": "https://shop.example.net",
                          "packageName": "net.example.bike", "developerId": "Bike+Maker"}})";
  // start() has no way to pass a configuration, so the options are filled in here and handed to
  // launch() directly.
  Options o;
  o.scene = "MainMenu";
  o.config = file;
  launch(o);
  frame();
  actNow("press rateButton");
  actNow("press moreAppsButton");
  actNow("press privacyLinkButton");
  auto urls = lines("url");
  ASSERT_EQ(urls.size(), 3u);
  // The base address, package name and developer id all differ from the defaults, so a value still
  // built in would show up in these links.
  EXPECT_EQ(urls[0]["url"], "https://shop.example.net/store/apps/details?id=net.example.bike");
  EXPECT_EQ(urls[1]["url"], "https://shop.example.net/store/apps/developer?id=Bike+Maker");
  EXPECT_EQ(urls[2]["url"], "https://example.net/p");
}

}  // namespace tc::test
