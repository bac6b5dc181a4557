// Placeholder so the tree links while the gameplay manager is being written.
#include "game/play/GamePlayManager.h"

#include "platform/core/ClassRegistry.h"

namespace tc {
void GamePlayManager::awake() {}
void GamePlayManager::start() {}
void GamePlayManager::update() {}
void GamePlayManager::setGameCounter() {}
void GamePlayManager::startGame() {}
void GamePlayManager::hideObjective() {}
void GamePlayManager::GameOver() {}
void GamePlayManager::LevelComplete() {}
void GamePlayManager::nextLevel() {}
void GamePlayManager::setPositions() {}
void GamePlayManager::checkPlayerPos() {}
void GamePlayManager::showWinCam() {}
void GamePlayManager::pauseGame() {}
void GamePlayManager::resumeGame() {}
void GamePlayManager::restartGame() {}
void GamePlayManager::restartGameWithAd() {}
void GamePlayManager::gotoLevelSelection() {}
void GamePlayManager::toMainMenu() {}
void GamePlayManager::toMainMenuWithAd() {}
void GamePlayManager::toVehicleSelection() {}
void GamePlayManager::showAd() {}
void GamePlayManager::changeScene() {}
void GamePlayManager::game() {}
void GamePlayManager::ShowRewardedAd() {}
void GamePlayManager::showConsoliRewarded() {}
void GamePlayManager::testReward() {}
void GamePlayManager::handleRewardFailure() {}
void GamePlayManager::onRewardedVideoCompleted() {}
void GamePlayManager::toggleRatePanel(bool) {}
void GamePlayManager::RateUs() {}
void GamePlayManager::toggleConfirmPanel(bool) {}
void GamePlayManager::toggleUnlockPanel(bool) {}
void GamePlayManager::toggleComplatePanel(bool) {}
void GamePlayManager::setTutorial() {}
void GamePlayManager::toggleMiniMap(bool) {}
void GamePlayManager::throwGrenade() {}
void GamePlayManager::resetThrow() {}
void GamePlayManager::testing() {}
void GamePlayManager::startFadeToBlack(float) {}
void GamePlayManager::startFadeToClear() {}
void GamePlayManager::startFadingToBlack() {}
void GamePlayManager::resumeToNormal() {}
void GamePlayManager::fadeIn(float) {}
void GamePlayManager::fadeOut() {}
void GamePlayManager::click() {}
}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(GamePlayManager, {})
