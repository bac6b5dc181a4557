#pragma once
#include <cstdint>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

namespace tc {

class GameObject;
class Scene;
class Transform;

/// A time-trial run's path: the bike's position and orientation at evenly spaced samples of the
/// clock, and the run's split times (fixed steps). Kept as a small file beside the replays.
struct GhostTrack {
  std::vector<float> samples;  ///< x, y, z, qw, qx, qy, qz per sample
  std::vector<uint32_t> splits;

  size_t size() const { return samples.size() / 7; }
  void add(const Transform& t);
  /// Puts `t` where the run was at sample position `at` (fractions blend two samples); past the
  /// end, at the last sample.
  void place(Transform& t, float at) const;
  bool save(const std::string& path) const;
  /// False, leaving the track empty, for a missing or unreadable file.
  bool load(const std::string& path);
  /// As load(), from a ghost file's bytes (the server's record ghost).
  bool decode(const std::string& bytes);
};

/// The ghost bike: a translucent copy of the player's bike's looks, without physics or control.
struct TimeTrialGhost {
  static GameObject* build(Scene& scene, const GameObject& bike);
  /// As build(), named `name` and washed towards `tint` (its alpha the see-through).
  static GameObject* build(Scene& scene, const GameObject& bike, const std::string& name,
                           const glm::vec4& tint);
};

}  // namespace tc
