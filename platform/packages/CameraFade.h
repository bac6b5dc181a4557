#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class UIImage;

/// The tween package's camera fade: one full-screen overlay per scene, created on first use and
/// reused, faded to an amount (0 clear .. 1 opaque) over a time in scaled seconds.
class CameraFade : public Component {
 public:
  /// Adds the overlay to the active scene if it is not there yet; returns it.
  static CameraFade* add();
  /// Fades the overlay from its current amount to `amount` over `time` seconds.
  static void fadeTo(float amount, float time);

  float amount() const { return amount_; }
  void update() override;

 private:
  Ref<UIImage> image_;
  float amount_ = 0, from_ = 0, to_ = 0, duration_ = 0, elapsed_ = 0;
};

}  // namespace tc
