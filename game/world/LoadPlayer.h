#pragma once
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// Makes a model look like the chosen rider (GameConstants::activeCharacter, 1-based), once,
/// when its object starts. Object mode shows objectsToRender[r-1] and hides the others;
/// material mode puts materialToRender[r-1] into slot MaterialLayerNumber of this object's
/// mesh renderer, leaving the other slots alone.
class LoadPlayer : public Component {
 public:
  bool isMaterial = false;
  int MaterialLayerNumber = 0;
  std::vector<MaterialPtr> materialToRender;
  std::vector<Ref<GameObject>> objectsToRender;

  void start() override;
  void loadObject();
  void loadMaterial();
};

}  // namespace tc
