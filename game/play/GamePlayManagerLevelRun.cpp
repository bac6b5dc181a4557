// The gameplay manager as the world's components see it (LevelRun): the endings, the player's
// bike and the camera on it, and the parts of the display the world drives.
#include <optional>
#include <string>

#include "game/play/GamePlayManager.h"
#include "game/play/Player.h"
#include "game/play/PositionSystem.h"
#include "game/world/DialogScript.h"
#include "game/world/SpeedFieldOfView.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/packages/BikeController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"

namespace tc {

void GamePlayManager::fail(const std::string& reason) {
  if (!reason.empty()) setFailReason(reason);
  GameOver();
}

void GamePlayManager::complete() {
  LevelComplete();
}

GameObject* GamePlayManager::playerBike() const {
  return player.get();
}

void GamePlayManager::setPlayer(GameObject* bike) {
  player = bike;
}

void GamePlayManager::aimCameraAt(GameObject& bike) {
  GameObject* camObject = mainCam.get();
  BikeFollowCamera* cam = camObject ? camObject->getComponent<BikeFollowCamera>() : nullptr;
  if (!cam) return;
  cam->target = &bike;
  if (!camObject->getComponent<SpeedFieldOfView>()) camObject->addComponent<SpeedFieldOfView>();
  // The camera also keeps the rider's body in view: the first rigid body under the driver.
  Player* p = bike.getComponent<Player>();
  if (GameObject* driver = p ? p->driver.get() : nullptr)
    if (Rigidbody* rb = driver->getComponentInChildren<Rigidbody>()) cam->riderReference = &rb->gameObject();
}

GameObject* GamePlayManager::mainCamera() const {
  return mainCam.get();
}

void GamePlayManager::setHudShown(bool shown) {
  if (GameObject* canvas = mainCanvas.get()) canvas->setActive(shown);
}

void GamePlayManager::setLivePlace(std::optional<int> place) {
  Text* display = Dialog.get();
  if (!display) return;
  if (!place) {
    display->gameObject().setActive(false);
    return;
  }
  if (const char* t = PositionSystem::placeText(*place)) display->setText(t);
}

Text* GamePlayManager::countdownText() const {
  return countDownTxt.get();
}

DialogScript* GamePlayManager::storyDialog() const {
  return dialogScript.get();
}

void GamePlayManager::playCrashSound() {
  if (AudioSource* s = crashSound.get()) s->play();
}

}  // namespace tc
