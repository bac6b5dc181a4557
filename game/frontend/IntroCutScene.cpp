/*
 * Drives a bike forward each frame while captions follow one another on a timer. The scene ends
 * through toMainMenu(), called either by the timer set in start() or by the first input seen in
 * update(), and leaving_ lets only the first of these load the menu.
 */
#include "game/frontend/IntroCutScene.h"

#include "platform/app/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

namespace tc {

void IntroCutScene::start() {
  nextCaption();
  invoke("toMainMenu", duration);
}

void IntroCutScene::update() {
  if (bike) {
    Transform& t = bike->transform();
    // Turns local +Z by the bike's rotation and scales it by frame time: speed 10 over a 0.02 s
    // frame moves it 0.2 units.
    t.localPosition += t.localRotation * glm::vec3(0, 0, 1) * (speed * static_cast<float>(Time::deltaTime()));
  }
  if (anyInput()) toMainMenu();
}

bool IntroCutScene::anyInput() {
  if (Application::backKeyReleased()) return true;
  Engine* e = Engine::current();
  Input* in = e ? e->service<Input>() : nullptr;
  if (!in) return false;
  for (int k = 1; k < static_cast<int>(Key::Count); ++k)
    if (in->keyPressed(static_cast<Key>(k))) return true;
  for (int b = 0; b < 3; ++b)
    if (in->mousePressed(b)) return true;
  return in->navConfirm();
}

void IntroCutScene::nextCaption() {
  if (captions.empty()) return;
  if (nextCaption_ >= captions.size()) return;
  if (caption) caption->setText(captions[nextCaption_]);
  ++nextCaption_;
  // With 8 seconds and 4 captions the changes fall at 0, 2, 4 and 6 seconds. The last caption sets
  // no timer and stays until the scene ends.
  if (nextCaption_ < captions.size()) invoke("nextCaption", duration / static_cast<double>(captions.size()));
}

void IntroCutScene::toMainMenu() {
  if (leaving_) return;
  leaving_ = true;
  Engine::current()->loadScene("MainMenu");
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(IntroCutScene, {
  c.field("duration", &IntroCutScene::duration)
      .field("bike", &IntroCutScene::bike)
      .field("speed", &IntroCutScene::speed)
      .field("caption", &IntroCutScene::caption)
      .field("captions", &IntroCutScene::captions);
  c.op("toMainMenu", &IntroCutScene::toMainMenu).op("nextCaption", &IntroCutScene::nextCaption);
})
