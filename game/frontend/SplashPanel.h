#pragma once
#include "platform/core/Component.h"

namespace tc {

/// The splash scene's only component: shows the splash for 3 s of scaled time, then loads
/// position 1 of the scene list (the main menu). No input is read meanwhile.
class SplashPanel : public Component {
 public:
  void start() override;

 private:
  Sequence changeScene();
};

}  // namespace tc
