#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class Fade;
class Text;

/// The level's title card: a plate eased in by the `Fade` on the same object (which removes the
/// card one second after it starts), with its texts drawn at the plate's transparency so the
/// whole card comes and goes together. It asks the fade to ease out again after `holdTime`.
class TitleCard : public Component {
 public:
  /// The fade of this card; the first one on the same object when empty.
  Ref<Fade> fade;
  /// Texts that take the plate's alpha every frame.
  std::vector<Ref<Text>> texts;
  /// Seconds of game time from start until the card eases out (before the fade removes it).
  float holdTime = 0.55f;

  void start() override;
  void lateUpdate() override;
  /// Turns the fade towards transparent.
  void fadeOut();
};

}  // namespace tc
