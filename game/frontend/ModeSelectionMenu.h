#pragma once
#include "platform/core/Component.h"

namespace tc {

class AudioSource;

/// The mode selection ("ModeSelection"), reached from the level selection: the story mode leads
/// back to the level selection, which the back key and the back control also do.
class ModeSelectionMenu : public Component {
 public:
  AudioSource* btnSound = nullptr;

  void update() override;

  void toLevelSelection();
  void toMainMenu();

 private:
  bool leaving_ = false;
  void leave(const char* scene);
};

}  // namespace tc
