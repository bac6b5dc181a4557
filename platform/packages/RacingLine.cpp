#include "platform/packages/RacingLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"

namespace tc {

namespace {
/// Distance between the samples of speedLimit, metres.
constexpr float kSampleStep = 5.0f;

glm::vec3 flat(glm::vec3 v) {
  v.y = 0;
  return v;
}
}  // namespace

void RacingLine::set(const std::vector<glm::vec3>& points, bool closed) {
  points_.clear();
  for (const glm::vec3& p : points) {
    glm::vec3 q = flat(p);
    // Repeated points make pieces without a direction: drop them.
    if (points_.empty() || glm::distance(points_.back(), q) > 1e-3f) points_.push_back(q);
  }
  if (closed && points_.size() > 2 && glm::distance(points_.front(), points_.back()) <= 1e-3f)
    points_.pop_back();
  closed_ = closed;
  start_.assign(points_.size(), 0.0f);
  total_ = 0;
  size_t pieces = closed_ ? points_.size() : (points_.empty() ? 0 : points_.size() - 1);
  for (size_t i = 0; i < pieces; ++i) {
    start_[i] = total_;
    total_ += glm::distance(points_[i], points_[(i + 1) % points_.size()]);
  }
  if (points_.size() < 2) total_ = 0;
}

void RacingLine::setFromChildren(const GameObject& path, bool closed) {
  std::vector<glm::vec3> pts;
  pts.reserve(path.childCount());
  for (size_t i = 0; i < path.childCount(); ++i) pts.push_back(path.child(i)->transform().position());
  set(pts, closed);
}

float RacingLine::wrap(float s) const {
  if (total_ <= 0) return 0;
  if (!closed_) return std::clamp(s, 0.0f, total_);
  s = std::fmod(s, total_);
  return s < 0 ? s + total_ : s;
}

size_t RacingLine::piece(float s) const {
  size_t pieces = closed_ ? points_.size() : points_.size() - 1;
  // Callers walk along the line: the last piece or the next one is nearly always the answer.
  // The same rule as the search below, so the answer never depends on the hint.
  auto holds = [&](size_t i) { return start_[i] <= s && (i + 1 >= pieces || s < start_[i + 1]); };
  if (lastPiece_ < pieces) {
    if (holds(lastPiece_)) return lastPiece_;
    if (lastPiece_ + 1 < pieces && holds(lastPiece_ + 1)) return ++lastPiece_;
  }
  lastPiece_ = search(s, pieces);
  return lastPiece_;
}

size_t RacingLine::search(float s, size_t pieces) const {
  auto it = std::upper_bound(start_.begin(), start_.begin() + static_cast<long>(pieces), s);
  size_t i = it == start_.begin() ? 0 : static_cast<size_t>(it - start_.begin()) - 1;
  return std::min(i, pieces - 1);
}

glm::vec3 RacingLine::pointAt(float s) const {
  if (empty()) return points_.empty() ? glm::vec3(0) : points_[0];
  s = wrap(s);
  size_t i = piece(s);
  const glm::vec3& a = points_[i];
  const glm::vec3& b = points_[(i + 1) % points_.size()];
  float len = glm::distance(a, b);
  return len > 0 ? a + (b - a) * ((s - start_[i]) / len) : a;
}

glm::vec3 RacingLine::directionAt(float s) const {
  if (empty()) return {0, 0, 1};
  size_t i = piece(wrap(s));
  glm::vec3 d = points_[(i + 1) % points_.size()] - points_[i];
  return glm::normalize(d);
}

glm::vec3 RacingLine::rightAt(float s) const {
  glm::vec3 d = directionAt(s);
  // +x is right of +z: the right of (dx, dz) is (dz, -dx).
  return {d.z, 0, -d.x};
}

int RacingLine::nextPointAt(float s) const {
  if (empty()) return 0;
  return static_cast<int>((piece(wrap(s)) + 1) % points_.size());
}

float RacingLine::project(const glm::vec3& p, float hint, float window) const {
  if (empty()) return 0;
  glm::vec3 q = flat(p);
  size_t pieces = closed_ ? points_.size() : points_.size() - 1;
  float best = std::numeric_limits<float>::max(), bestS = 0;
  // Considers piece i; with a window, only points from a quarter window behind the hint to a
  // window ahead of it count.
  auto consider = [&](size_t i, bool windowed) {
    const glm::vec3& a = points_[i];
    const glm::vec3& b = points_[(i + 1) % points_.size()];
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float u = len2 > 0 ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    float s = start_[i] + u * std::sqrt(len2);
    float d = glm::distance(q, a + ab * u);
    if (windowed) {
      // Distance along the line from the hint, wrapped on a lap.
      float ahead = s - hint;
      if (closed_) {
        ahead = std::fmod(ahead, total_);
        if (ahead < -total_ * 0.5f) ahead += total_;
        if (ahead > total_ * 0.5f) ahead -= total_;
      }
      if (ahead < -window * 0.25f || ahead > window) return;
    }
    if (d < best) best = d, bestS = s;
  };
  if (window > 0 && total_ > 0 && window * 1.25f < total_) {
    // Only the pieces that overlap the window: per frame this is a handful, not the whole line.
    auto scan = [&](float from, float to) {
      size_t i = piece(std::max(0.0f, from));
      for (; i < pieces && start_[i] <= to; ++i) consider(i, true);
    };
    float lo = hint - window * 0.25f, hi = hint + window;
    if (closed_) {
      lo = wrap(lo);
      hi = lo + window * 1.25f;
      scan(lo, std::min(hi, total_));
      if (hi > total_) scan(0.0f, hi - total_);
    } else {
      scan(std::max(0.0f, lo), std::min(hi, total_));
    }
    if (best < std::numeric_limits<float>::max()) return wrap(bestS);
  }
  // No window, or nothing near the hint (the rider was moved far): the nearest point anywhere.
  for (size_t i = 0; i < pieces; ++i) consider(i, false);
  return wrap(bestS);
}

float RacingLine::curvatureAt(float s, float span) const {
  if (empty() || span <= 0) return 0;
  glm::vec3 a = directionAt(s - span * 0.5f), b = directionAt(s + span * 0.5f);
  float turn = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
  return turn / span;
}

float RacingLine::speedLimit(float s, float grip, float braking, float cap, float horizon,
                             float easeLoss) const {
  float limit = cap;
  for (float d = 0; d <= horizon; d += kSampleStep) {
    if (!closed_ && s + d > total_) break;
    float k = curvatureAt(s + d);
    if (k < 1e-4f) continue;
    // v² k = grip (1 - easeLoss v), the positive root.
    float b = grip * easeLoss;
    float corner = (-b + std::sqrt(b * b + 4.0f * k * grip)) / (2.0f * k);
    // Still able to slow from `limit` to `corner` within d metres.
    limit = std::min(limit, std::sqrt(corner * corner + 2.0f * braking * d));
  }
  return limit;
}

}  // namespace tc
