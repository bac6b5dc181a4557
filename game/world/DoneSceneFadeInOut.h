#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// A full-screen image that fades the view to black and back. Each frame closes the gap to
/// the goal (black, or clear when `toggleFade`) by fadeSpeed x frame time x fadeSpeed2; a fade to
/// clear ends (image disabled) once alpha is at most 0.05, a fade to black never ends by itself.
class DoneSceneFadeInOut : public Component {
 public:
  float fadeSpeed = 4.0f;
  float fadeSpeed2 = 0.01f;
  Ref<GameObject> image;
  bool toggleFade = false;

  void awake() override;
  void update() override;
  void StartScene();
  void EndScene();
  void FadeToClear();
  void FadeToBlack();
};

}  // namespace tc
