/*
 * Eases an image's alpha towards a target each frame while a timer set in start removes the whole
 * object. FadeIn and FadeOut only change the target; update does the moving.
 */
#include "game/world/Fade.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
constexpr double kLifetime = 1.0;  ///< seconds from start until the object is removed
// Gaps no larger than this count as arrived, and alpha is left as it is.
constexpr float kAlphaEpsilon = 1e-4f;
}  // namespace

void Fade::start() {
  image = gameObject().getComponent<UIImage>();
  if (!image) {
    Log::plain("Error: No image on " + gameObject().name());
    return;
  }
  // Overwrites any target set earlier, so FadeIn has an effect only after start.
  targetAlpha = 0.0f;
  if (Engine* e = Engine::current()) e->destroyAfter(gameObject(), kLifetime, *this);
}

void Fade::update() {
  if (!image) return;
  float& a = image->color.a;
  // With FadeRate 5 and a 0.02 s frame the factor is 0.1: alpha goes 1, 0.9, 0.81. A rate of 0
  // leaves it unchanged.
  if (std::fabs(a - targetAlpha) > kAlphaEpsilon)
    a += (targetAlpha - a) * std::clamp(FadeRate * static_cast<float>(Time::deltaTime()), 0.0f, 1.0f);
}

void Fade::FadeIn() {
  targetAlpha = 1.0f;
}
void Fade::FadeOut() {
  targetAlpha = 0.0f;
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Fade, {
  c.field("FadeRate", &Fade::FadeRate).field("image", &Fade::image).field("targetAlpha", &Fade::targetAlpha);
  c.op("FadeIn", &Fade::FadeIn).op("FadeOut", &Fade::FadeOut);
})
