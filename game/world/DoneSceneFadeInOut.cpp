/*
 * Blends a screen image's colour a little further each frame. The update picks the direction from
 * toggleFade, and the two scene methods wrap the blending with switching the image on or off. The
 * only progress kept is the image's current colour, so flipping the toggle midway turns the fade
 * around from where it stands.
 */
#include "game/world/DoneSceneFadeInOut.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
UIImage* imageOf(GameObject* o) {
  return o ? o->getComponent<UIImage>() : nullptr;
}
glm::vec4 lerpClamped(const glm::vec4& a, const glm::vec4& b, float t) {
  // The clamp stops a long frame from overshooting: a factor of 1.3 counts as 1 and lands on b.
  t = std::clamp(t, 0.0f, 1.0f);
  return a + (b - a) * t;
}
}  // namespace

void DoneSceneFadeInOut::awake() {
  // Transparent at load, keeping its colour.
  if (UIImage* img = imageOf(image.get())) img->color.a = 0.0f;
}

void DoneSceneFadeInOut::update() {
  if (toggleFade)
    StartScene();
  else
    EndScene();
}

void DoneSceneFadeInOut::StartScene() {
  FadeToClear();
  UIImage* img = imageOf(image.get());
  // Each step covers only a share of the remaining gap, so alpha creeps towards zero without a
  // clean end; the cut-off snaps it there.
  if (img && img->color.a <= 0.05f) {
    img->color = Colors::clear;
    img->setEnabled(false);
  }
}

void DoneSceneFadeInOut::EndScene() {
  // Undoes the disabling done when a fade to clear ended; otherwise the black would stay unseen.
  if (UIImage* img = imageOf(image.get())) img->setEnabled(true);
  FadeToBlack();
}

void DoneSceneFadeInOut::FadeToClear() {
  if (image) image->setActive(true);
  // With the default speeds a 0.02 s frame gives 4 x 0.02 x 0.01 = 0.0008 of the gap, so going
  // from alpha 1 to 0.05 takes about 75 s.
  if (UIImage* img = imageOf(image.get()))
    img->color = lerpClamped(img->color, Colors::clear,
                             fadeSpeed * static_cast<float>(Time::deltaTime()) * fadeSpeed2);
}

void DoneSceneFadeInOut::FadeToBlack() {
  if (UIImage* img = imageOf(image.get()))
    img->color = lerpClamped(img->color, Colors::black,
                             fadeSpeed * static_cast<float>(Time::deltaTime()) * fadeSpeed2);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(DoneSceneFadeInOut, {
  c.field("fadeSpeed", &DoneSceneFadeInOut::fadeSpeed)
      .field("fadeSpeed2", &DoneSceneFadeInOut::fadeSpeed2)
      .field("image", &DoneSceneFadeInOut::image)
      .field("toggleFade", &DoneSceneFadeInOut::toggleFade);
  c.op("StartScene", &DoneSceneFadeInOut::StartScene)
      .op("EndScene", &DoneSceneFadeInOut::EndScene)
      .op("FadeToClear", &DoneSceneFadeInOut::FadeToClear)
      .op("FadeToBlack", &DoneSceneFadeInOut::FadeToBlack);
})
