// The game in a window, driven the way a player drives it: SDL mouse and key events pushed into
// the window's event queue, read by the window module, turned into button presses by the UI.
// Runs on SDL's offscreen video driver when there is no display (CI) and on the X server when
// there is one (tests/scenarios/window_xvfb.sh runs it under Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "WindowRun.h"
#include "app/AdOverlay.h"
#include "app/GameApp.h"
#include "game/frontend/CharacterSelection.h"
#include "game/frontend/OptionsMenu.h"
#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "game/state/UserSettings.h"
#include "game/world/OrbitCam.h"
#include "platform/app/Application.h"
#include "platform/audio/MixerSoundBank.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/AdNetworkOne.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"
#include "support/game/GameFixture.h"

namespace tc::test {
namespace {

TEST_F(WindowRun, PlayerClicksFromTheSplashToTheRace) {
  start();
  ASSERT_TRUE(runUntil([&] { return sceneName() == "MainMenu"; }, 5.0)) << "stuck in " << sceneName();
  frames(5);
  // First launch: the privacy panel covers the menu until it is accepted.
  if (GameObject* accept = engine().find("acceptButton")) {
    ASSERT_TRUE(click("acceptButton"));
    EXPECT_FALSE(accept->activeInHierarchy() && engine().find("acceptButton")) << "the panel stays up";
  }
  // The cross-promotion panels come up on the first visit; each has a close control.
  for (int i = 0; i < 4 && engine().find("closeButton"); ++i) ASSERT_TRUE(click("closeButton"));
  ASSERT_TRUE(click("levelsButton"));
  ASSERT_TRUE(runUntil([&] { return sceneName() == "LevelSelection"; }, 3.0)) << "stuck in " << sceneName();
  frames(5);
  ASSERT_TRUE(click("level1"));
  ASSERT_TRUE(runUntil(
      [&] {
        closeAdIfUp();
        return sceneName() == "GamePlay";
      },
      10.0))
      << "stuck in " << sceneName();
  EXPECT_EQ(GameConstants::activeLevel, 1);
  EXPECT_EQ(GameConstants::activeCharacter, 1);
  // The story opens the level; the player clicks or presses Enter through it to the countdown.
  bool viaKeys = false;
  const bool started = runUntil(
      [&] {
        closeAdIfUp();
        if (GameObject* start = engine().find("raceStart")) return start->activeInHierarchy();
        if (engine().find("dialogBox")) {
          if (viaKeys) {
            tapKey(SDLK_RETURN);
          } else {
            click("dialogBox");
          }
          viaKeys = !viaKeys;
        }
        return false;
      },
      60.0);
  EXPECT_TRUE(started) << "no race start";
}

// A player taps Enter through the story and on as the race comes up and starts: no tap opens the
// pause panel. Riding on the keys and pressing Enter does not either. The pause panel, opened
// with P, is worked from the keyboard all the same.
TEST_F(WindowRun, EnterThroughTheStoryAndRidingKeysNeverPressTheHudsPause) {
  start(1);
  ASSERT_TRUE(runUntil([&] { return active("dialogBox"); }, 10.0)) << "no story";
  int racing = 0;  // taps with the riding display's pause control on screen
  for (int tap = 0; tap < 300 && racing < 4; ++tap) {
    closeAdIfUp();
    const bool story = active("dialogBox");
    tapKey(SDLK_RETURN);
    ASSERT_FALSE(active("pausePanel"))
        << "Enter " << (story ? "on the story" : "after the story") << " opened the pause panel, tap " << tap;
    if (active("pauseButton")) ++racing;
    frames(8);
  }
  ASSERT_EQ(racing, 4) << "the race never showed its pause control";
  EXPECT_EQ(Time::timeScale(), 1);

  for (SDL_Keycode k : {SDLK_w, SDLK_UP, SDLK_a, SDLK_RIGHT}) {
    tapKey(k);
    tapKey(SDLK_RETURN);
    ASSERT_FALSE(active("pausePanel"))
        << "riding on " << SDL_GetKeyName(k) << ", Enter opened the pause panel";
  }
  tapKey(SDLK_p);
  ASSERT_TRUE(active("pausePanel"));
  tapKey(SDLK_DOWN);  // from Resume to the next control, and back
  tapKey(SDLK_UP);
  tapKey(SDLK_RETURN);
  EXPECT_TRUE(!active("pausePanel") && Time::timeScale() == 1) << "Enter on Resume did not resume";
}

TEST_F(WindowRun, ALeftDragTurnsTheShowroomAndAPressOnAButtonStaysAClick) {
  Options o;
  o.scene = "CharacterSelection";
  launch(o);
  frames(5);
  for (int i = 0; i < 4 && engine().find("closeButton"); ++i) ASSERT_TRUE(click("closeButton"));
  frames(2);
  OrbitCam* cam = engine().find("Main Camera")->getComponent<OrbitCam>();
  auto settled = [&] { return runUntil([&] { return std::abs(cam->velocityX) < 1e-3f; }, 10.0); };
  ASSERT_TRUE(settled());
  const float yaw0 = cam->rotationYAxis;

  // On the next button: however far the pointer wanders while held, the view stays put and the
  // release over the button moves the carousel on.
  const auto next = centreOf("nextButton");
  ASSERT_TRUE(next);
  leftDrag(*next, 0, 10);
  leftDrag(*next, 30, 10);
  frames(3);
  EXPECT_FLOAT_EQ(cam->rotationYAxis, yaw0) << "a press on a button turned the view";
  EXPECT_EQ(engine().find("CharacterSelection")->getComponent<CharacterSelection>()->currentCharacter, 2)
      << "one click: the drag that wandered off the button does not press it";

  // On the floor below the stand: the view turns, and no button is pressed on the way.
  leftDrag({640, 560}, 20, 15);
  EXPECT_GT(cam->rotationYAxis, yaw0 + 5.0f) << "a left drag on the view turns it";
  EXPECT_EQ(engine().find("CharacterSelection")->getComponent<CharacterSelection>()->currentCharacter, 2);
}

TEST_F(WindowRun, EscapeGoesBackOneStepOnEveryMenuAndPanel) {
  start();
  ASSERT_TRUE(inScene("MainMenu", 5.0));
  frames(3);
  escape("the consent panel", "nothing until it is answered",
         [&] { return active("privacyPanel") && !active("exitPanel"); });
  ASSERT_TRUE(click("acceptButton"));
  for (int i = 0; i < 4 && engine().find("closeButton"); ++i) ASSERT_TRUE(click("closeButton"));
  escape("the main menu", "the exit prompt", [&] { return active("exitPanel"); });
  escape("the exit prompt", "the exit prompt, kept open", [&] { return active("exitPanel"); });
  tapKey(SDLK_RETURN);  // the prompt's focus is on "No"
  EXPECT_FALSE(active("exitPanel")) << "Enter on the exit prompt should answer No";
  EXPECT_FALSE(engine().quitRequested());

  ASSERT_TRUE(click("playButton"));
  ASSERT_TRUE(inScene("CharacterSelection", 1.0));
  frames(3);
  ASSERT_TRUE(active("smallLocalAd")) << "the first visit shows the promotion panels";
  escape("the rider selection under its promotion panels", "the main menu",
         [&] { return inScene("MainMenu"); });
  frames(3);
  ASSERT_TRUE(click("playButton"));
  ASSERT_TRUE(inScene("CharacterSelection", 1.0));
  frames(3);
  for (int i = 0; i < 4 && engine().find("closeButton"); ++i) ASSERT_TRUE(click("closeButton"));
  auto* carousel = engine().find("CharacterSelection")->getComponent<CharacterSelection>();
  const int bike = carousel->currentCharacter;
  tapKey(SDLK_RIGHT);
  EXPECT_EQ(carousel->currentCharacter, bike % 9 + 1) << "right on the carousel: the next bike";
  tapKey(SDLK_LEFT);
  EXPECT_EQ(carousel->currentCharacter, bike) << "left on the carousel: the previous bike";
  ASSERT_TRUE(click("unlockInfoButton"));
  escape("the rider selection's unlock panel", "the rider selection",
         [&] { return !active("completionPanel") && sceneName() == "CharacterSelection"; });
  escape("the rider selection", "the main menu", [&] { return inScene("MainMenu"); });

  frames(3);
  ASSERT_TRUE(click("levelsButton"));
  ASSERT_TRUE(inScene("LevelSelection", 1.0));
  frames(3);
  ASSERT_TRUE(click("level2"));  // locked on a fresh install
  ASSERT_TRUE(active("lockedPanel"));
  escape("the locked-level panel", "the level selection",
         [&] { return !active("lockedPanel") && sceneName() == "LevelSelection"; });
  ASSERT_TRUE(click("modeButton"));
  ASSERT_TRUE(inScene("ModeSelection", 1.0));
  frames(3);
  escape("the mode selection", "the level selection", [&] { return inScene("LevelSelection"); });
  frames(3);
  escape("the level selection", "the main menu", [&] { return inScene("MainMenu"); });

  frames(3);
  ASSERT_TRUE(click("vehiclesButton"));
  // The move's interstitial holds the menu (and its move) until Esc closes it once it may.
  ASSERT_TRUE(runUntil([&] { return AdOverlay::fullScreenAd() || sceneName() == "VehicleSelection"; }, 4.0));
  ASSERT_TRUE(
      runUntil([] { return !AdOverlay::fullScreenAd() || AdOverlay::closable(*AdOverlay::fullScreenAd()); },
               AdOverlay::kCloseDelay + 1));
  if (AdOverlay::fullScreenAd())
    escape("the move's interstitial", "the menu, going on to the vehicle selection",
           [&] { return !AdOverlay::fullScreenAd() && inScene("VehicleSelection", 4.0); });
  ASSERT_TRUE(inScene("VehicleSelection", 4.0));
  frames(3);
  escape("the vehicle selection", "the main menu", [&] { return inScene("MainMenu"); });
}

TEST_F(WindowRun, EscapeClosesAFullScreenAdAndNothingElse) {
  launch(uncapped());
  ASSERT_TRUE(inScene("MainMenu", 5.0));
  frames(3);
  ASSERT_TRUE(click("acceptButton"));
  for (int i = 0; i < 4 && engine().find("closeButton"); ++i) ASSERT_TRUE(click("closeButton"));
  ASSERT_TRUE(runUntil(
      [] { return sdk::AdNetworkOne::current() && sdk::AdNetworkOne::current()->isInitialized(); }, 3.0));
  frames(90);  // the first loads report
  ASSERT_TRUE(click("vehiclesButton"));
  ASSERT_TRUE(runUntil([] { return AdOverlay::fullScreenAd().has_value(); }, 3.0)) << "no interstitial";
  escape("a full-screen ad counting down", "the ad, still up",
         [&] { return AdOverlay::fullScreenAd() && !active("exitPanel"); });
  ASSERT_TRUE(
      runUntil([] { return AdOverlay::closable(*AdOverlay::fullScreenAd()); }, AdOverlay::kCloseDelay + 1));
  const std::string under = sceneName();
  escape("a full-screen ad that may be closed", "the screen beneath, untouched", [&] {
    frames(3);
    return !AdOverlay::fullScreenAd() && !active("exitPanel") && sceneName() == under;
  });
}

TEST_F(WindowRun, EscapePausesAndResumesALevel) {
  start(6);
  frames(10);
  ASSERT_TRUE(active("tutorialPanel"));
  escape("the tutorial panel", "the level", [&] { return !active("tutorialPanel"); });
  frames(10);
  escape("the riding level", "the pause panel",
         [&] { return active("pausePanel") && Time::timeScale() == 0; });
  escape("the pause panel", "the riding level",
         [&] { return !active("pausePanel") && Time::timeScale() == 1; });
  escape("the riding level", "the pause panel", [&] { return active("pausePanel"); });
  ASSERT_TRUE(click("pauseMenuButton"));
  ASSERT_TRUE(active("confirmPanel"));
  escape("the leave-level prompt", "the pause panel",
         [&] { return !active("confirmPanel") && active("pausePanel"); });
  escape("the pause panel", "the riding level", [&] { return !active("pausePanel"); });
  GameObject* gpm = engine().find("GamePlayManager");
  ASSERT_NE(gpm, nullptr);
  gpm->getComponent<GamePlayManager>()->GameOver();
  frames(2);
  ASSERT_TRUE(active("levelFailPanel"));
  escape("the level-failed panel", "the main menu, behind the loading screen",
         [&] { return active("loadingPanel") && runUntil([&] { return sceneName() == "MainMenu"; }, 4.0); });
}

TEST_F(WindowRun, PauseKeyTogglesAndDoesNothingUnderTheFailureAndCompletePanels) {
  start(6);
  frames(10);
  if (active("tutorialPanel")) tapKey(SDLK_ESCAPE);
  frames(10);
  tapKey(SDLK_p);
  EXPECT_TRUE(active("pausePanel") && Time::timeScale() == 0) << "P pauses";
  frames(3);
  closeAdIfUp();
  ASSERT_TRUE(runUntil([] { return !AdOverlay::fullScreenAd(); }, 5.0));
  tapKey(SDLK_p);
  EXPECT_TRUE(!active("pausePanel") && Time::timeScale() == 1) << "P again resumes";
  for (const char* verdict : {"GameOver", "LevelComplete"}) {
    SCOPED_TRACE(verdict);
    start(6);
    frames(10);
    GamePlayManager* gpm = engine().find("GamePlayManager")->getComponent<GamePlayManager>();
    if (std::string(verdict) == "GameOver")
      gpm->GameOver();
    else
      gpm->LevelComplete();
    frames(2);
    tapKey(SDLK_p);
    frames(2);
    EXPECT_FALSE(active("pausePanel")) << "P reached the pause control under the " << verdict << " panel";
  }
}

/// Loudness of what the mixer renders next: root mean square of `frames` stereo frames.
float mixerLevel(AudioMixer& mixer, int frames = 4096) {
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  mixer.mix(out.data(), frames);
  double sum = 0;
  for (float v : out) sum += static_cast<double>(v) * v;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(out.size())));
}

TEST_F(WindowRun, PlayerSetsOptionsRidesWithTheNewKeyAndFindsThemAfterARestart) {
  launch([] {
    Options o;
    o.scene = "MainMenu";
    return o;
  }());
  frames(5);
  if (engine().find("acceptButton")) {
    ASSERT_TRUE(click("acceptButton"));
  }
  for (int i = 0; i < 4 && engine().find("closeButton"); ++i) ASSERT_TRUE(click("closeButton"));
  ASSERT_TRUE(click("optionsButton"));
  GameObject* panel = engine().find("optionsPanel");
  ASSERT_TRUE(panel && panel->activeInHierarchy()) << "Options did not open";
  auto* settings = engine().service<UserSettings>();
  ASSERT_NE(settings, nullptr);

  // Music: the menu's loop is heard, and silenced from the music slider, step by step.
  auto* bank = dynamic_cast<MixerSoundBank*>(engine().service<SoundBank>());
  ASSERT_NE(bank, nullptr);
  frames(20);
  const float loud = mixerLevel(bank->mixer());
  EXPECT_GT(loud, 0.005f) << "no music in the menu";
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(click("musicDown"));
  EXPECT_EQ(settings->get(Setting::MusicVolume), 0);
  frames(30);                 // the clicks' own sound ends
  mixerLevel(bank->mixer());  // the gain ramps down over one block
  EXPECT_LT(mixerLevel(bank->mixer()), loud * 0.05f) << "the music volume did not reach the mixer";

  // Display: fullscreen and back, in the window itself.
  ASSERT_TRUE(click("tabDisplay"));
  SDL_Window* win = SDL_GL_GetCurrentWindow();
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(click("fullscreenUp"));
  frames(3);
  EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(engine().find("fullscreenValue")->getComponent<Text>()->text, "Fullscreen");
  ASSERT_TRUE(click("fullscreenUp"));
  frames(3);
  EXPECT_FALSE(SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP);

  // Graphics: the 3D resolution reaches the window's renderer at once; then automatic.
  auto* renderer = engine().service<Renderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(click("tabGraphics"));
  ASSERT_TRUE(click("renderScaleDown"));
  EXPECT_FLOAT_EQ(renderer->renderScale(), 0.9f);
  ASSERT_TRUE(click("renderScaleUp"));
  ASSERT_TRUE(click("renderScaleUp"));
  EXPECT_EQ(engine().find("renderScaleValue")->getComponent<Text>()->text, "Auto");

  // Controls: throttle onto T; Esc closes the screen and leaves the menu below alone.
  ASSERT_TRUE(click("tabControls"));
  ASSERT_TRUE(click("throttleKey"));
  EXPECT_EQ(engine().find("key.throttleValue")->getComponent<Text>()->text, "Press a key");
  tapKey(SDLK_t);
  EXPECT_EQ(engine().find("key.throttleValue")->getComponent<Text>()->text, "T");
  EXPECT_EQ(settings->bindings().key(Action::Throttle), Key::T);
  tapKey(SDLK_ESCAPE);
  EXPECT_FALSE(panel->activeInHierarchy());
  GameObject* exitPanel = engine().find("exitPanel");
  EXPECT_FALSE(exitPanel && exitPanel->activeInHierarchy()) << "Esc reached the menu too";

  // A restart keeps all of it; the ride answers to T and no longer to Up.
  app_->store().setInt("tutorial", 1);
  launch([] {
    Options o;
    o.level = 6;
    return o;
  }());
  settings = engine().service<UserSettings>();
  EXPECT_EQ(settings->get(Setting::MusicVolume), 0);
  EXPECT_EQ(settings->get(Setting::Fullscreen), 0);
  EXPECT_EQ(settings->bindings().key(Action::Throttle), Key::T);
  EXPECT_EQ(settings->get(Setting::RenderScale), kRenderScaleAuto);
  frames(60);
  const float scale = engine().service<Renderer>()->stats().sceneScale;
  EXPECT_TRUE(scale >= 0.5f && scale <= 1.0f) << scale;
  auto* gpm = engine().activeScene()->findObjectOfType<GamePlayManager>();
  ASSERT_TRUE(gpm && gpm->player);
  auto ridden = [&](SDL_Keycode k) {
    const glm::vec3 from = gpm->player->transform().position();
    keyEvent(k, true);
    frames(120);
    keyEvent(k, false);
    frames(1);
    return glm::length(gpm->player->transform().position() - from);
  };
  EXPECT_LT(ridden(SDLK_UP), 1.0f) << "the old throttle key still rides";
  EXPECT_GT(ridden(SDLK_t), 5.0f) << "the new throttle key does not ride";

  // The pause control pauses; the pause panel's Options opens over it and Esc closes only Options.
  tapKey(SDLK_p);
  GameObject* pausePanel = engine().find("pausePanel");
  ASSERT_TRUE(pausePanel && pausePanel->activeInHierarchy()) << "P did not pause";
  ASSERT_TRUE(click("pauseOptionsButton"));
  EXPECT_TRUE(engine().activeScene()->findObjectOfType<OptionsMenu>()->isOpen());
  tapKey(SDLK_ESCAPE);
  EXPECT_FALSE(engine().activeScene()->findObjectOfType<OptionsMenu>()->isOpen());
  EXPECT_TRUE(pausePanel->activeInHierarchy());
}

}  // namespace
}  // namespace tc::test
