#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class UIImage;

/// Eases the alpha of the image on its object towards `targetAlpha` and removes the object one
/// second (game time) after it starts. Without an image it reports it once and does nothing.
class Fade : public Component {
 public:
  float FadeRate = 0.0f;  ///< per second; the per-frame factor FadeRate x frame time is clamped to 0..1
  Ref<UIImage> image;
  float targetAlpha = 0.0f;

  void start() override;
  void update() override;
  void FadeIn();
  void FadeOut();
};

}  // namespace tc
