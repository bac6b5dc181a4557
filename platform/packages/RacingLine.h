#pragma once
#include <glm/glm.hpp>
#include <vector>

namespace tc {

class GameObject;

/// A line on the ground to ride along: points joined by straight pieces, closed (a lap) or
/// open, measured by arc length in metres from the first point. Heights are ignored: the line
/// lives in the x-z plane. Built once; every lookup is allocation-free.
class RacingLine {
 public:
  void set(const std::vector<glm::vec3>& points, bool closed);
  /// The positions of `path`'s children, in child order.
  void setFromChildren(const GameObject& path, bool closed);

  bool empty() const { return points_.size() < 2; }
  bool closed() const { return closed_; }
  float length() const { return total_; }
  size_t size() const { return points_.size(); }

  /// Arc length of the point of the line nearest to `p`. With `window` > 0 only the stretch
  /// from `hint` - window/4 to `hint` + window is searched, so a rider keeps to its own part
  /// of a line that passes close to itself.
  float project(const glm::vec3& p, float hint = 0, float window = 0) const;
  /// Arc length brought into 0..length (wrapped when closed, clamped when open).
  float wrap(float s) const;
  glm::vec3 pointAt(float s) const;
  /// Unit direction of travel at `s`.
  glm::vec3 directionAt(float s) const;
  /// Unit vector to the right of the direction of travel at `s`.
  glm::vec3 rightAt(float s) const;
  /// Index of the point at the end of the piece that holds `s`.
  int nextPointAt(float s) const;
  /// Bend at `s`, 1/m: the turn of the direction from s - span/2 to s + span/2, per metre.
  float curvatureAt(float s, float span = 20.0f) const;
  /// The highest speed, m/s, at which a rider at `s` can still slow down for every bend of the
  /// next `horizon` metres, holding `grip` m/s² sideways and braking at `braking` m/s².
  /// `cap` bounds the answer (and the search). With `easeLoss` (per m/s) the grip a rider can
  /// use falls with speed, to grip * (1 - easeLoss * speed): steering that gives less at speed.
  float speedLimit(float s, float grip, float braking, float cap, float horizon, float easeLoss = 0) const;

 private:
  size_t piece(float s) const;
  size_t search(float s, size_t pieces) const;
  mutable size_t lastPiece_ = 0;  ///< where the last piece() answer lay, tried first
  std::vector<glm::vec3> points_;
  std::vector<float> start_;  ///< arc length where each piece begins
  bool closed_ = true;
  float total_ = 0;
};

}  // namespace tc
