#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class AudioSource;

/// The mode selection ("ModeSelection"), reached from the level selection: the story mode leads
/// back to the level selection, which the back key and the back control also do; the time trial
/// leads there too, and the level then picked is ridden alone against the clock.
class ModeSelectionMenu : public Component {
 public:
  Ref<AudioSource> btnSound;

  void update() override;

  void toLevelSelection();
  void toTimeTrial();
  void toMainMenu();

 private:
  bool leaving_ = false;
  void leave(const char* scene);
};

}  // namespace tc
