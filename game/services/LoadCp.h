#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace tc {

class UIImage;
class Text;
struct Links;

/// A promotion box in a menu: shows one entry of the cross-promotion list once its image is
/// there, and opens the entry's link when its button is pressed.
class LoadCp : public Component {
 public:
  /// Position in cpManager::_links of the entry this box shows.
  int CpID = 0;
  /// The box's image element; its object carries the box's button and has the decoration as
  /// its first child.
  Ref<UIImage> YourRawImage;
  /// Where the entry's caption (the creative's words) is written when the picture shows; optional.
  Ref<Text> caption;

  void start() override;
  /// Logs "link is <link>" and opens the link through the one address-opening function;
  /// nothing is opened before the link has arrived.
  void OpenLink();

 private:
  /// The entry at CpID, or null without a manager or with an id outside the list.
  Links* entry() const;
  void display();
  Sequence GetTextureOnline();
  Sequence GetTextOnline();
};

}  // namespace tc
