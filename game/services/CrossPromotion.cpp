/*
 * Activates one promotion object from a scene-filled list when the registered operation
 * CallCrossPromoAd is invoked; an empty list or an empty slot leaves everything as it was.
 */
#include "game/services/CrossPromotion.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"

namespace tc {

void CrossPromotion::CallCrossPromoAd() {
  const int index = Random::range(0, 1);
  if (index < static_cast<int>(AdsArray.size()) && AdsArray[static_cast<size_t>(index)])
    AdsArray[static_cast<size_t>(index)]->setActive(true);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(CrossPromotion, {
  c.field("AdsArray", &CrossPromotion::AdsArray);
  c.op("CallCrossPromoAd", &CrossPromotion::CallCrossPromoAd);
})
