/*
 * Stores the camera's field of view at start and in each late update rewrites it as that stored
 * value plus the follow camera's gain. Adding to the current value instead would widen the view
 * further every frame.
 */
#include "game/world/SpeedFieldOfView.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/packages/BikeController.h"
#include "platform/view/MeshRenderer.h"

namespace tc {

void SpeedFieldOfView::start() {
  if (const CameraView* view = gameObject().getComponent<CameraView>()) rest_ = view->fieldOfView;
}

void SpeedFieldOfView::lateUpdate() {
  CameraView* view = gameObject().getComponent<CameraView>();
  const BikeFollowCamera* follow = gameObject().getComponent<BikeFollowCamera>();
  if (view && follow) view->fieldOfView = rest_ + follow->fieldOfViewGain();
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(SpeedFieldOfView, {})
