#include "game/world/Weather.h"

#include <cmath>
#include <memory>
#include <vector>

#include "game/world/levelgen/SceneLooks.h"
#include "game/world/levelgen/SceneryKit.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/packages/BikeController.h"
#include "platform/view/MeshLibrary.h"
#include "platform/view/MeshRenderer.h"

namespace tc {

namespace {
constexpr float kBoxSide = 56.0f;     ///< metres across the falling box
constexpr float kClearRadius = 5.0f;  ///< metres around the camera kept free of particles

/// Particles fill a box twice the falling height, each one repeated one height above itself,
/// so moving the box down by up to one height and jumping back shows no seam.
std::vector<glm::vec3> particleSpots(bool snow) {
  SceneryRandom rng(snow ? 17 : 29);
  const int count = snow ? 900 : 1400;
  std::vector<glm::vec3> spots;
  spots.reserve(static_cast<size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    glm::vec3 p(rng.range(-kBoxSide, kBoxSide) * 0.5f, rng.range(0.0f, Weather::kBoxHeight),
                rng.range(-kBoxSide, kBoxSide) * 0.5f);
    // Nothing right at the camera, where a streak would fill the screen.
    if (p.x * p.x + p.z * p.z < kClearRadius * kClearRadius) continue;
    for (float lift : {0.0f, Weather::kBoxHeight}) spots.push_back(p + glm::vec3(0, lift, 0));
  }
  return spots;
}
}  // namespace

void Weather::onEnable() {
  Scene* scene = gameObject().scene();
  if (!scene) return;
  if (auto* env = scene->findObjectOfType<Environment>(true)) SceneLooks::applyWeather(*env, kind);
  if (auto* cam = scene->findObjectOfType<BikeFollowCamera>(true)) camera_ = &cam->gameObject();
  if (!particles_ && (kind == "rain" || kind == "snow")) makeParticles();
}

void Weather::makeParticles() {
  bool snow = kind == "snow";
  spots_ = particleSpots(snow);
  speed_ = snow ? kSnowSpeed : kRainSpeed;
  size_ = snow ? glm::vec3(0.12f, 0.12f, 1.0f) : glm::vec3(0.03f, 0.75f, 1.0f);
  auto o = std::make_unique<GameObject>("particles");
  auto& r = o->addComponent<MeshRenderer>();
  // Camera-facing quads, one instance each, drawn together in one call.
  r.mesh = "quad";
  const std::string matName = snow ? "weatherSnow" : "weatherRain";
  auto& mats = gameObject().scene()->materials();
  auto it = mats.find(matName);
  if (it == mats.end()) it = mats.emplace(matName, std::make_shared<Material>()).first;
  r.materials = {it->second};
  r.instances.resize(spots_.size());
  renderer_ = &r;
  particles_ = &gameObject().addChild(std::move(o));
}

void Weather::lateUpdate() {
  // The streaks only turn to face the camera: nothing to do while nothing is drawn.
  const Engine* engine = Engine::current();
  if (!particles_ || !camera_ || (engine && !engine->presenting())) return;
  glm::vec3 cam = camera_->transform().position();
  // phase runs down from one box height to zero and jumps back up (see particleSpots).
  float phase =
      kBoxHeight - static_cast<float>(std::fmod(Time::time() * speed_, static_cast<double>(kBoxHeight)));
  const glm::vec3 at{cam.x, cam.y - 1.5f * kBoxHeight + phase, cam.z};
  particles_->transform().setPosition(at);
  // Each quad turns about the vertical to face the camera (the quad faces -z), so rain streaks
  // stay upright; the camera sits at the box's middle.
  const glm::vec3 eye = cam - at;
  for (size_t i = 0; i < spots_.size(); ++i) {
    const glm::vec3& p = spots_[i];
    glm::vec2 toEye(eye.x - p.x, eye.z - p.z);
    const float len = glm::length(toEye);
    toEye = len > 1e-4f ? toEye / len : glm::vec2(0.0f, -1.0f);
    // Columns: right, up and back (-toward the camera) axes, scaled; then the spot.
    glm::mat4& m = renderer_->instances[i];
    m[0] = glm::vec4(-toEye.y * size_.x, 0.0f, toEye.x * size_.x, 0.0f);
    m[1] = glm::vec4(0.0f, size_.y, 0.0f, 0.0f);
    m[2] = glm::vec4(-toEye.x, 0.0f, -toEye.y, 0.0f);
    m[3] = glm::vec4(p, 1.0f);
  }
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Weather, { c.field("kind", &Weather::kind); })
