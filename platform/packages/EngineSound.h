#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class AudioSource;
class BikeController;
class CarController;

/// The vehicle packages' engine note: keeps `source` (a looping engine clip) playing while the
/// object is active, its pitch and loudness following the vehicle on the same object (the
/// player's bike controller, or a rival's car controller): pitch from `idlePitch` at rest to
/// `topPitch` at top speed, raised a little by an open throttle; loudness from `idleVolume` to
/// `fullVolume` with speed and throttle. With `byDistance` the note fades with the distance to
/// the player's bike, silent beyond `hearingDistance`. Silent while the game clock stands.
/// On the player's bike (not `byDistance`) a rush of wind rises with the square of the speed, up
/// to `windVolume` at top speed, so speed is heard as well as seen.
class EngineSound : public Component {
 public:
  Ref<AudioSource> source;
  float idlePitch = 0.8f;
  float topPitch = 2.6f;
  /// Pitch added at full throttle.
  float throttlePitch = 0.15f;
  float idleVolume = 0.12f;
  float fullVolume = 0.45f;
  bool byDistance = false;
  float hearingDistance = 70.0f;  ///< metres
  float windVolume = 0.35f;       ///< loudness of the wind at top speed

  /// Pitch and volume asked for in the last frame.
  float pitch() const { return pitch_; }
  float volume() const { return volume_; }
  /// Loudness of the wind asked for in the last frame.
  float windLoudness() const { return wind_; }

  void awake() override;
  void update() override;
  void onDisable() override;

 private:
  float pitch_ = 0, volume_ = 0, wind_ = 0;
  Ref<AudioSource> windSource_;
  /// Speed of the last frame, for vehicles whose throttle is not known (m/s).
  float lastSpeed_ = 0;
  Ref<const BikeController> player_;
};

}  // namespace tc
