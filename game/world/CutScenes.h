#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// One level's story shots (each a camera with its framing), in the order in which the level's
/// script activates and deactivates them. No behaviour of its own.
class CutScenes : public Component {
 public:
  std::vector<Ref<GameObject>> scenes;
};

}  // namespace tc
