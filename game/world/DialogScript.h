#pragma once
#include <string>

#include "platform/core/Component.h"

namespace tc {

class Text;
class GameObject;
class GamePlayManager;

/// The story's two text boxes: the tappable dialogue box (one line at a time, speaker prefix
/// included) and the objective box. While either is up the heads-up display is hidden.
class DialogScript : public Component {
 public:
  Text* dialogText = nullptr;
  Text* objText = nullptr;
  GameObject* objBox = nullptr;
  GameObject* dialogBox = nullptr;
  GamePlayManager* gpm = nullptr;

  void showDialogs(const std::string& textToShow);
  void showDialogBox(const std::string& textToShow);
  void hideDialogBox();
  void hideDialogs();
  void showCanvas();
};

}  // namespace tc
