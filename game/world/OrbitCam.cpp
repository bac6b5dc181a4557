#include "game/world/OrbitCam.h"

#include <algorithm>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

namespace {
/// Drag input is scaled as if sampled at a fixed 50 Hz step.
constexpr float kDragStep = 0.02f;
}  // namespace

float OrbitCam::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return std::clamp(angle, min, max);
}

void OrbitCam::start() {
  const glm::vec3 e = transform().eulerAngles();
  rotationYAxis = e.y;
  rotationXAxis = e.x;
  if (Rigidbody* body = gameObject().getComponent<Rigidbody>()) body->setFreezeRotation(true);
}

void OrbitCam::lateUpdate() {
  if (!target) return;
  Engine* engine = Engine::current();
  // Either button drags the view; a primary press that went down on the UI is the UI's. A drag
  // counts from the frame after its press: what the pointer moved in that frame came before it.
  Input* in = engine ? engine->service<Input>() : nullptr;
  const auto dragging = [in](int button) { return in->mouseHeld(button) && !in->mousePressed(button); };
  if (in && (dragging(1) || (dragging(0) && !in->pointerOnUi()))) {
    velocityX += xSpeed * in->axis("Mouse X") * kDragStep;
    velocityY += ySpeed * in->axis("Mouse Y") * kDragStep;
  }
  rotationYAxis += velocityX;
  rotationXAxis -= velocityY;
  rotationXAxis = ClampAngle(rotationXAxis, yMinLimit, yMaxLimit);

  const glm::quat rotation = Transform::fromEuler({rotationXAxis, rotationYAxis, 0.0f});
  const glm::vec3 position = rotation * glm::vec3(0.0f, 0.0f, -distance) + target->transform().position();
  transform().setRotation(rotation);
  transform().setPosition(position);

  const float keep = 1.0f - std::clamp(static_cast<float>(Time::deltaTime()) * smoothTime, 0.0f, 1.0f);
  velocityX *= keep;
  velocityY *= keep;
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(OrbitCam, {
  c.field("target", &OrbitCam::target)
      .field("distance", &OrbitCam::distance)
      .field("xSpeed", &OrbitCam::xSpeed)
      .field("ySpeed", &OrbitCam::ySpeed)
      .field("yMinLimit", &OrbitCam::yMinLimit)
      .field("yMaxLimit", &OrbitCam::yMaxLimit)
      .field("smoothTime", &OrbitCam::smoothTime)
      .field("rotationYAxis", &OrbitCam::rotationYAxis)
      .field("rotationXAxis", &OrbitCam::rotationXAxis)
      .field("velocityX", &OrbitCam::velocityX)
      .field("velocityY", &OrbitCam::velocityY);
})
