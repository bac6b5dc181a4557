#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class Text;
class GameObject;
class LevelRun;

/// The story's two text boxes: the tappable dialogue box (one line at a time, speaker prefix
/// included) and the objective box. While either is up the heads-up display is hidden.
class DialogScript : public Component {
 public:
  Ref<Text> dialogText;
  Ref<Text> objText;
  Ref<GameObject> objBox;
  Ref<GameObject> dialogBox;
  Ref<LevelRun> gpm;

  void showDialogs(const std::string& textToShow);
  void showDialogBox(const std::string& textToShow);
  void hideDialogBox();
  void hideDialogs();
  void showCanvas();
};

}  // namespace tc
