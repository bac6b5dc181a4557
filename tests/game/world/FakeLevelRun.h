#pragma once
// A stand-in for the running level, for world components tested without the gameplay manager:
// it records what they ask of the run, and drives real objects where they look at the result
// (the display, the camera, the countdown text).
#include <optional>
#include <string>
#include <vector>

#include "game/world/LevelRun.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

class FakeLevelRun : public LevelRun {
 public:
  /// The driving display shown and hidden by setHudShown (may stay empty).
  Ref<GameObject> hud;
  Ref<GameObject> camera;
  Ref<GameObject> player;
  Ref<Text> countdown;
  Ref<DialogScript> dialog;

  /// Every ending asked for, in order: "fail: <reason>" or "complete". The real run takes only
  /// the first; the record keeps them all, so that a component asking twice shows.
  std::vector<std::string> endings;
  bool started = false;
  bool miniMapShown = true;
  int checkpoints = 0, storySteps = 0, tutorials = 0, resumes = 0, crashSounds = 0, blackFades = 0;
  std::vector<float> fadeIns;
  std::vector<std::optional<int>> livePlaces;
  GameObject* aimedAt = nullptr;

  void fail(const std::string& reason) override { endings.push_back("fail: " + reason); }
  void complete() override { endings.push_back("complete"); }
  bool raceStarted() const override { return started; }
  void startGame() override { started = true; }
  void checkpointPassed() override { ++checkpoints; }
  void setGameCounter() override { ++storySteps; }
  GameObject* playerBike() const override { return player.get(); }
  void setPlayer(GameObject* bike) override { player = bike; }
  void aimCameraAt(GameObject& bike) override { aimedAt = &bike; }
  GameObject* mainCamera() const override { return camera.get(); }
  void setHudShown(bool shown) override {
    if (GameObject* h = hud.get()) h->setActive(shown);
  }
  void toggleMiniMap(bool shown) override { miniMapShown = shown; }
  void setLivePlace(std::optional<int> place) override { livePlaces.push_back(place); }
  Text* countdownText() const override { return countdown.get(); }
  DialogScript* storyDialog() const override { return dialog.get(); }
  void showTutorial() override { ++tutorials; }
  void resumeToNormal() override { ++resumes; }
  void playCrashSound() override { ++crashSounds; }
  void fadeIn(float seconds) override { fadeIns.push_back(seconds); }
  void startFadingToBlack() override { ++blackFades; }
};

}  // namespace tc::test
