#pragma once
#include "platform/core/Component.h"

namespace tc {

/// Hides its object 0.95 s of game time after each activation (time at time scale 0 does not
/// count; a deactivation before then drops the pending hide).
class DisableAdUi : public Component {
 public:
  static constexpr double kShownSeconds = 0.95;

  void onEnable() override;
  void onDisable() override;
  void hideNow();
};

}  // namespace tc
