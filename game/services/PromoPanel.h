#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// The close control of a cross-promotion panel.
class PromoPanel : public Component {
 public:
  /// The panel to close; the parent of this component's object when left empty.
  Ref<GameObject> panel;

  /// Deactivates the panel.
  void closePanel();
};

}  // namespace tc
