#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace tc {

class GameObject;
class Text;
class AudioSource;
class DoneSceneFadeInOut;
class DialogScript;
class LevelManager;

/// The hub of the gameplay scene: sets a level run up, runs its story steps, takes the race
/// verdict, ends the run as complete or failed (the first of the two wins), stores progress,
/// shows ads and reports analytics at fixed moments, and leaves for the next level, a
/// restart, the bike selection or the main menu. One level run is one load of the scene.
class GamePlayManager : public Component {
 public:
  GameObject* player = nullptr;
  GameObject* mainCam = nullptr;
  GameObject* mainCanvas = nullptr;
  DoneSceneFadeInOut* fadeImg = nullptr;
  GameObject* pausePanel = nullptr;
  GameObject* levelFailPanel = nullptr;
  GameObject* levelCompletePanel = nullptr;
  GameObject* confirmPanel = nullptr;
  GameObject* rateUsPanel = nullptr;
  GameObject* unlockPanel = nullptr;
  GameObject* tutorialPanel = nullptr;
  GameObject* loadingPanel = nullptr;
  std::vector<GameObject*> minimap;
  LevelManager* lm = nullptr;
  DialogScript* dialogScript = nullptr;
  Text* rewardText = nullptr;
  Text* countDownTxt = nullptr;
  GameObject* nextBtn = nullptr;
  DoneSceneFadeInOut* fadingImg = nullptr;
  AudioSource* BtnSound = nullptr;
  AudioSource* crashSound = nullptr;
  bool oneTimeCheck = false;
  bool adCheck = false;
  int PositionInt = 1;
  std::vector<GameObject*> posOrder;
  Text* positionText = nullptr;
  Text* positionText2 = nullptr;
  Text* lapText = nullptr;
  Text* objTxt = nullptr;
  int gameCounter = 1;
  int playerPosTemp = 0;
  int playerPos = 8;
  int playerLap = 0;

  void awake() override;
  void start() override;
  void update() override;

  void setGameCounter();
  void startGame();
  void hideObjective();
  void GameOver();
  void LevelComplete();
  void nextLevel();
  void setPositions();
  void checkPlayerPos();
  void showWinCam();
  void pauseGame();
  void resumeGame();
  void restartGame();
  void restartGameWithAd();
  void gotoLevelSelection();
  void toMainMenu();
  void toMainMenuWithAd();
  void toVehicleSelection();
  void showAd();
  void changeScene();
  void game();
  void ShowRewardedAd();
  void showConsoliRewarded();
  void testReward();
  void handleRewardFailure();
  void onRewardedVideoCompleted();
  void toggleRatePanel(bool val);
  void RateUs();
  void toggleConfirmPanel(bool val);
  void toggleUnlockPanel(bool val);
  void toggleComplatePanel(bool val);
  void setTutorial();
  void toggleMiniMap(bool val);
  void throwGrenade();
  void resetThrow();
  void testing();
  void startFadeToBlack(float time);
  void startFadeToClear();
  void startFadingToBlack();
  void resumeToNormal();
  void fadeIn(float time);
  void fadeOut();

 private:
  void onDestroy() override;
  void click();
  /// The manager of the running level run, for callbacks that may arrive after it ended.
  static inline GamePlayManager* live_ = nullptr;
  static inline int liveRun_ = 0;
  static inline int runCounter_ = 0;
  /// Lap counter text, rebuilt in place every frame.
  std::string lapShown_;
  /// This run completed the level (nextLevel advanced activeLevel), as opposed to a lost race.
  bool completedThisRun_ = false;
};

}  // namespace tc
