#pragma once
#include <string>

#include "platform/core/Component.h"

namespace tc {

class GameObject;

/// A level's weather, on the level's weather object: when the object becomes active it changes
/// the scene's sky and fog for its kind and, for rain and snow, shows falling particles (one
/// batched mesh of streaks or flakes that rides along with the camera).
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

  GameObject* particles() const { return particles_; }

 private:
  void makeParticles();
  GameObject* particles_ = nullptr;
  GameObject* camera_ = nullptr;
  float speed_ = 0;
};

}  // namespace tc
