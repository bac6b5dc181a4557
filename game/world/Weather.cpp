#include "game/world/Weather.h"

#include <cmath>
#include <memory>

#include "game/world/MeshBatch.h"
#include "game/world/SceneLooks.h"
#include "game/world/SceneryKit.h"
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
MeshData particleMesh(bool snow) {
  MeshBatch b;
  SceneryRandom rng(snow ? 17 : 29);
  const int count = snow ? 900 : 1400;
  const glm::vec3 size = snow ? glm::vec3(0.09f, 0.09f, 0.09f) : glm::vec3(0.02f, 0.75f, 0.02f);
  for (int i = 0; i < count; ++i) {
    glm::vec3 p(rng.range(-kBoxSide, kBoxSide) * 0.5f, rng.range(0.0f, Weather::kBoxHeight),
                rng.range(-kBoxSide, kBoxSide) * 0.5f);
    // Nothing right at the camera, where a streak would fill the screen.
    if (p.x * p.x + p.z * p.z < kClearRadius * kClearRadius) continue;
    float yaw = rng.range(0.0f, 3.1f);
    for (float lift : {0.0f, Weather::kBoxHeight})
      b.box(p + glm::vec3(0, lift, 0), size, yaw, glm::vec3(1.0f));
  }
  return b.take();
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
  const std::string mesh = snow ? "weather/snow" : "weather/rain";
  if (!MeshLibrary::find(mesh)) registerMesh(mesh, particleMesh(snow));
  speed_ = snow ? kSnowSpeed : kRainSpeed;
  auto o = std::make_unique<GameObject>("particles");
  auto& r = o->addComponent<MeshRenderer>();
  r.mesh = mesh;
  const std::string matName = snow ? "weatherSnow" : "weatherRain";
  auto& mats = gameObject().scene()->materials();
  auto it = mats.find(matName);
  if (it == mats.end()) it = mats.emplace(matName, std::make_shared<Material>()).first;
  r.materials = {it->second};
  particles_ = &gameObject().addChild(std::move(o));
}

void Weather::lateUpdate() {
  if (!particles_ || !camera_) return;
  glm::vec3 cam = camera_->transform().position();
  // phase runs down from one box height to zero and jumps back up (see particleMesh).
  float phase =
      kBoxHeight - static_cast<float>(std::fmod(Time::time() * speed_, static_cast<double>(kBoxHeight)));
  particles_->transform().setPosition({cam.x, cam.y - 1.5f * kBoxHeight + phase, cam.z});
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Weather, { c.field("kind", &Weather::kind); })
