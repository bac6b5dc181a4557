#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class MeshRenderer;

/// A level's weather, on the level's weather object: when the object becomes active it changes
/// the scene's sky and fog for its kind and, for rain and snow, shows falling particles: streaks
/// or flakes, each a quad turned to face the camera, drawn as instances of one mesh in a box
/// that rides along with the camera.
class Weather : public Component {
 public:
  /// "clear", "rain", "fog", "snow" or "night".
  std::string kind = "clear";

  void onEnable() override;
  void lateUpdate() override;

  /// Height of the falling box around the camera, metres, and fall speeds, m/s.
  static constexpr float kBoxHeight = 24.0f;
  static constexpr float kRainSpeed = 16.0f;
  static constexpr float kSnowSpeed = 2.2f;

  GameObject* particles() const { return particles_.get(); }

 private:
  void makeParticles();
  Ref<GameObject> particles_;
  Ref<MeshRenderer> renderer_;
  std::vector<glm::vec3> spots_;  ///< particle centres in the box, metres
  glm::vec3 size_{1.0f};          ///< quad width, height (and depth scale 1), metres
  Ref<GameObject> camera_;
  float speed_ = 0;
};

}  // namespace tc
