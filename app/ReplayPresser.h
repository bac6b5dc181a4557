#pragma once
#include <functional>

#include "platform/core/Component.h"

namespace tc {

/// Presses, during a played-back run's fixed steps, the buttons a component (the bot) pressed in
/// the same steps of the recording. It sits after the level's objects, where the bot sat.
class ReplayPresser : public Component {
 public:
  std::function<void()> onFixedStep;
  void fixedUpdate() override {
    if (onFixedStep) onFixedStep();
  }
};

}  // namespace tc
