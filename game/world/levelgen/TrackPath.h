#pragma once
#include <glm/glm.hpp>
#include <unordered_map>
#include <vector>

namespace tc {

/// A road's centre line on the ground (x, z in metres), closed (a lap) or open, measured by arc
/// length from its first point. Answers where a point of the line is, which way it runs, and how
/// far any spot of the ground is from the road (through a grid, so scenery placement stays cheap).
class TrackPath {
 public:
  TrackPath() = default;
  TrackPath(std::vector<glm::vec2> points, bool closed);

  const std::vector<glm::vec2>& points() const { return points_; }
  bool closed() const { return closed_; }
  float length() const { return total_; }
  size_t segmentCount() const { return closed_ ? points_.size() : points_.size() - 1; }

  /// Arc length brought into 0..length (wrapped when closed, clamped when open).
  float wrap(float s) const;
  glm::vec2 pointAt(float s) const;
  /// Unit direction of travel at `s`.
  glm::vec2 directionAt(float s) const;
  /// Unit vector to the right of the direction of travel (looking along +z, right is +x).
  static glm::vec2 rightOf(glm::vec2 direction) { return {direction.y, -direction.x}; }
  /// Yaw about +y, radians, that turns +z onto `direction`.
  static float yawOf(glm::vec2 direction);

  /// The line moved `distance` metres to its right (negative: left), point for point, with mitred
  /// joints (capped at three times the distance on very sharp joints).
  std::vector<glm::vec2> offset(float distance) const;
  /// The point of `line` (an offset() of this path) at the place that matches arc length `s` here.
  glm::vec2 pointOn(const std::vector<glm::vec2>& line, float s) const;
  /// An open line extended straight by `before` metres at its start and `after` at its end.
  TrackPath extended(float before, float after) const;

  /// Distance from `p` to the nearest point of the line, metres.
  float distanceTo(glm::vec2 p) const;

 private:
  glm::vec2 segA(size_t i) const { return points_[i]; }
  glm::vec2 segB(size_t i) const { return points_[(i + 1) % points_.size()]; }
  size_t pieceAt(float s) const;
  void buildGrid();

  std::vector<glm::vec2> points_;
  std::vector<float> start_;  ///< arc length where each segment begins
  bool closed_ = false;
  float total_ = 0;
  static constexpr float kCell = 40.0f;
  std::unordered_map<long long, std::vector<uint32_t>> grid_;
};

}  // namespace tc
