#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// Reveals one of several prepared promotion objects.
class CrossPromotion : public Component {
 public:
  std::vector<Ref<GameObject>> AdsArray;

  /// Activates an object of AdsArray drawn from a range that holds only the first.
  void CallCrossPromoAd();
};

}  // namespace tc
