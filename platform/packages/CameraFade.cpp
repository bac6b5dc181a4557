/*
 * Darkens the screen through a black full-screen image whose alpha follows amount_. fadeTo() finds
 * or creates the active scene's overlay and records start, target and duration; update()
 * interpolates between them and writes the colour.
 */
#include "platform/packages/CameraFade.h"

#include <algorithm>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/ui/Widgets.h"

namespace tc {

CameraFade* CameraFade::add() {
  Engine* e = Engine::current();
  if (!e || !e->activeScene()) return nullptr;
  if (auto* f = e->activeScene()->findObjectOfType<CameraFade>(true)) return f;
  GameObject& o = e->activeScene()->createObject("CameraFade");
  o.addComponent<Canvas>().sortOrder = 1000;
  auto& img = o.addComponent<UIImage>();
  img.fullScreen = true;
  img.color = Colors::clear;
  auto& fade = o.addComponent<CameraFade>();
  fade.image_ = &img;
  return &fade;
}

void CameraFade::fadeTo(float amount, float time) {
  CameraFade* f = add();
  if (!f) return;
  // Starting at the current amount lets a new fade interrupt another without a jump: from 0.4 to 1
  // over 2 s gives 0.7 after 1 s.
  f->from_ = f->amount_;
  f->to_ = std::clamp(amount, 0.0f, 1.0f);
  f->duration_ = std::max(0.0f, time);
  f->elapsed_ = 0;
  if (f->duration_ == 0) f->amount_ = f->to_;
}

void CameraFade::update() {
  if (amount_ != to_ && duration_ > 0) {
    elapsed_ += static_cast<float>(Time::deltaTime());
    float k = std::min(1.0f, elapsed_ / duration_);
    amount_ = from_ + (to_ - from_) * k;
  }
  if (image_) image_->color = glm::vec4(0, 0, 0, amount_);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(CameraFade, {})
