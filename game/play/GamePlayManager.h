#pragma once
#include <string>
#include <vector>

#include "game/play/RaceStandings.h"
#include "game/world/LevelRun.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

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
/// restart, the bike selection or the main menu. One level run is one load of the scene. The
/// world's components reach it only as their LevelRun.
class GamePlayManager : public LevelRun {
 public:
  Ref<GameObject> player;
  Ref<GameObject> mainCam;
  Ref<GameObject> mainCanvas;
  Ref<DoneSceneFadeInOut> fadeImg;
  Ref<GameObject> pausePanel;
  Ref<GameObject> levelFailPanel;
  Ref<GameObject> levelCompletePanel;
  Ref<GameObject> confirmPanel;
  Ref<GameObject> rateUsPanel;
  Ref<GameObject> unlockPanel;
  Ref<GameObject> tutorialPanel;
  Ref<GameObject> loadingPanel;
  std::vector<Ref<GameObject>> minimap;
  Ref<LevelManager> lm;
  Ref<DialogScript> dialogScript;
  Ref<Text> rewardText;
  Ref<Text> countDownTxt;
  Ref<GameObject> nextBtn;
  Ref<DoneSceneFadeInOut> fadingImg;
  Ref<AudioSource> BtnSound;
  Ref<AudioSource> crashSound;
  bool oneTimeCheck = false;
  bool adCheck = false;
  int PositionInt = 1;
  std::vector<Ref<GameObject>> posOrder;
  Ref<Text> positionText;
  Ref<Text> positionText2;
  Ref<Text> lapText;
  Ref<Text> objTxt;
  int gameCounter = 1;
  int playerPosTemp = 0;
  int playerPos = 8;
  int playerLap = 0;
  /// Live position display, kept to the true order of the race; written by setLivePlace only.
  Ref<Text> Dialog;
  /// Speed of the player's bike, km/h.
  Ref<Text> speedText;
  /// Word before the counter: "LAP" in races, "CHECKPOINT" in rides.
  Ref<Text> lapLabel;
  /// Level failed panel: why ("Crashed", "Time up", "You finished 4th").
  Ref<Text> failReasonText;
  /// Level complete panel: the time of this run, the level's best, and the new-best badge.
  Ref<Text> raceTimeText;
  Ref<Text> bestTimeText;
  Ref<GameObject> newBestBadge;
  /// "Skip" over the dialogue box, shown while a skippable story runs.
  Ref<GameObject> skipStoryButton;

  void awake() override;
  void start() override;
  void update() override;

  void setGameCounter() override;
  void startGame() override;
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
  void toggleMiniMap(bool val) override;
  void throwGrenade();
  void resetThrow();
  void testing();
  void startFadeToBlack(float time);
  void startFadeToClear();
  void startFadingToBlack() override;
  void resumeToNormal() override;
  void fadeIn(float time) override;
  void fadeOut();
  /// Names the reason the next GameOver shows ("Time up"); without one a finished race shows
  /// the place reached and anything else "Crashed".
  void setFailReason(const std::string& reason);
  /// A checkpoint of a ride was reached (its counter on the display).
  void checkpointPassed() override;
  /// The first-run help: shown when a race's countdown starts (after any story) or when a ride
  /// starts, until "GOT IT" or the start of the race; never once dismissed for good.
  void showTutorial() override;
  void hideTutorial();
  /// Skips the rest of the story to its hand-over (Esc or the dialogue box's "Skip"), on a
  /// replay only: a level already completed or a story already seen.
  void skipStory();
  /// A level skip has a level to go to (not past the last one).
  bool skipPossible() const;
  /// A race whose rivals have all finished before the player ends lost, the player last.
  void endRaceWhenAllRivalsFinished();
  /// Ends the story where it stands, skippable or not: the level goes straight to its start (a
  /// time trial has no story).
  void endStory();
  /// The story of this level may be skipped.
  bool storySkippable() const;
  /// Settings key set once a level's story has been seen to its end.
  static std::string storySeenKey(int level) { return "storySeen" + std::to_string(level); }
  /// The player's true place in the race now, 0 outside races.
  int truePlace() const { return truePlace_; }
  /// Seconds of the run so far: from "GO!!!" in races, from the start in rides; frozen at the
  /// finish.
  double runTime() const;
  /// The race has been started at "GO!!!" (always true in a ride once it runs).
  bool raceStarted() const override { return runStart_ >= 0; }

  // The rest of the world's view of the run (LevelRun).
  void fail(const std::string& reason) override;
  void complete() override;
  GameObject* playerBike() const override;
  void setPlayer(GameObject* bike) override;
  void aimCameraAt(GameObject& bike) override;
  GameObject* mainCamera() const override;
  void setHudShown(bool shown) override;
  void setLivePlace(std::optional<int> place) override;
  Text* countdownText() const override;
  DialogScript* storyDialog() const override;
  void playCrashSound() override;

  /// Settings key of a level's best time, milliseconds.
  static std::string bestTimeKey(int level) { return "bestTime" + std::to_string(level); }
  /// "1:23.45" for 83.45 s.
  static std::string formatTime(double seconds);
  /// "1st", "2nd", "3rd", "4th", ... "11th", "12th", "13th", "21st".
  static std::string ordinal(int n);

 private:
  /// The loading panel alone: the result, pause and prompt panels beneath it go, so nothing of
  /// the level just left (a "LEVEL FAILED" after a skip) shows behind the loading screen.
  void showLoadingPanel();
  void click();
  void prepareHud();
  /// The minimap views show exactly while the display does (never over a story shot).
  void syncMinimap();
  void updateStandings();
  void updateHud();
  void storeBestTime();

  /// Lap counter text, rebuilt in place every frame.
  std::string lapShown_;
  std::string speedShown_;
  int speedKmh_ = -1;
  RaceStandings standings_;
  bool hudPrepared_ = false;
  bool race_ = false;
  int truePlace_ = 0;
  /// Game time since which the display has disagreed with the true place, or -1.
  double mismatchSince_ = -1;
  int checkpoints_ = 0, checkpointsPassed_ = 0;
  double runStart_ = -1, runEnd_ = -1;
  std::string failReason_;
  /// This run completed the level (nextLevel advanced activeLevel), as opposed to a lost race.
  bool completedThisRun_ = false;
};

}  // namespace tc
