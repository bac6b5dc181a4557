/*
 * Measures a polyline by arc length and answers queries about position, direction, parallel lines
 * and nearness to a spot. The constructor records where each segment starts and files the segments
 * in a grid. Lookups by arc length go through wrap and then pieceAt, while distanceTo searches the
 * grid. Queries change nothing, and extended returns a separate path.
 */
#include "game/world/levelgen/TrackPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tc {

namespace {
// The cast to uint32_t stops a negative z from spreading its sign bits over x's upper half.
long long cellKey(int x, int z) {
  return (static_cast<long long>(x) << 32) ^ static_cast<long long>(static_cast<uint32_t>(z));
}

float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  glm::vec2 ab = b - a;
  float len2 = glm::dot(ab, ab);
  float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}
}  // namespace

TrackPath::TrackPath(std::vector<glm::vec2> points, bool closed)
    : points_(std::move(points)), closed_(closed) {
  // Must return before segmentCount() is used: on an open path it subtracts one from the point
  // count, which wraps round at zero points.
  if (points_.size() < 2) {
    points_.clear();
    return;
  }
  start_.reserve(segmentCount());
  for (size_t i = 0; i < segmentCount(); ++i) {
    start_.push_back(total_);
    total_ += glm::length(segB(i) - segA(i));
  }
  buildGrid();
}

void TrackPath::buildGrid() {
  for (size_t i = 0; i < segmentCount(); ++i) {
    // The bounding box may touch cells the segment does not cross, which costs only extra distance
    // tests. From (10, 10) to (90, 50) it covers x 0 to 2 and z 0 to 1, six cells.
    glm::vec2 lo = glm::min(segA(i), segB(i)), hi = glm::max(segA(i), segB(i));
    for (int x = static_cast<int>(std::floor(lo.x / kCell)); x <= static_cast<int>(std::floor(hi.x / kCell));
         ++x)
      for (int z = static_cast<int>(std::floor(lo.y / kCell));
           z <= static_cast<int>(std::floor(hi.y / kCell)); ++z)
        grid_[cellKey(x, z)].push_back(static_cast<uint32_t>(i));
  }
}

float TrackPath::wrap(float s) const {
  if (total_ <= 0) return 0;
  if (closed_) {
    // fmod keeps the sign of s: on a lap of 100, -30 stays -30 and then becomes 70.
    s = std::fmod(s, total_);
    return s < 0 ? s + total_ : s;
  }
  return std::clamp(s, 0.0f, total_);
}

size_t TrackPath::pieceAt(float s) const {
  // Finds the first start beyond s and steps back one: with starts 0, 10 and 25, s = 10 gives
  // piece 1.
  auto it = std::upper_bound(start_.begin(), start_.end(), s);
  return it == start_.begin() ? 0 : static_cast<size_t>(it - start_.begin()) - 1;
}

glm::vec2 TrackPath::pointAt(float s) const {
  if (points_.empty()) return {};
  s = wrap(s);
  size_t i = pieceAt(s);
  glm::vec2 a = segA(i), b = segB(i);
  float len = glm::length(b - a);
  return len > 0 ? a + (b - a) * ((s - start_[i]) / len) : a;
}

glm::vec2 TrackPath::directionAt(float s) const {
  if (points_.empty()) return {0, 1};
  glm::vec2 d = segB(pieceAt(wrap(s))) - segA(pieceAt(wrap(s)));
  float len = glm::length(d);
  return len > 0 ? d / len : glm::vec2(0, 1);
}

float TrackPath::yawOf(glm::vec2 direction) {
  return std::atan2(direction.x, direction.y);
}

std::vector<glm::vec2> TrackPath::offset(float distance) const {
  std::vector<glm::vec2> out;
  const size_t n = points_.size();
  out.reserve(n);
  auto segDir = [&](size_t i) {
    glm::vec2 d = segB(i) - segA(i);
    float len = glm::length(d);
    return len > 0 ? d / len : glm::vec2(0, 1);
  };
  for (size_t i = 0; i < n; ++i) {
    bool hasIn = closed_ || i > 0, hasOut = closed_ || i + 1 < n;
    glm::vec2 in = hasIn ? segDir((i + n - 1) % n) : segDir(i);
    glm::vec2 outDir = hasOut ? segDir(i) : in;
    // The sum of the two normals points along the joint's bisector. It vanishes where the line
    // doubles back, and the incoming normal is used instead.
    glm::vec2 r = rightOf(in) + rightOf(outDir);
    float len = glm::length(r);
    r = len > 1e-5f ? r / len : rightOf(in);
    // Mitre: the offset edge keeps its distance from both segments.
    float c = glm::dot(r, rightOf(in));
    // c is the cosine of half the turn, so a right-angle joint (c about 0.707) moves out by about
    // 1.414 times the distance.
    float scale = c > 1.0f / 3.0f ? 1.0f / c : 3.0f;
    out.push_back(points_[i] + r * distance * scale);
  }
  return out;
}

glm::vec2 TrackPath::pointOn(const std::vector<glm::vec2>& line, float s) const {
  if (points_.empty() || line.size() != points_.size()) return pointAt(s);
  s = wrap(s);
  size_t i = pieceAt(s);
  float len = glm::length(segB(i) - segA(i));
  float t = len > 0 ? std::clamp((s - start_[i]) / len, 0.0f, 1.0f) : 0.0f;
  return glm::mix(line[i], line[(i + 1) % line.size()], t);
}

TrackPath TrackPath::extended(float before, float after) const {
  if (closed_ || points_.size() < 2) return *this;
  std::vector<glm::vec2> pts;
  pts.reserve(points_.size() + 2);
  glm::vec2 d0 = glm::normalize(points_[1] - points_[0]);
  glm::vec2 d1 = glm::normalize(points_.back() - points_[points_.size() - 2]);
  pts.push_back(points_.front() - d0 * before);
  pts.insert(pts.end(), points_.begin(), points_.end());
  pts.push_back(points_.back() + d1 * after);
  return TrackPath(std::move(pts), false);
}

float TrackPath::distanceTo(glm::vec2 p) const {
  float best = std::numeric_limits<float>::infinity();
  if (points_.empty()) return best;
  int cx = static_cast<int>(std::floor(p.x / kCell)), cz = static_cast<int>(std::floor(p.y / kCell));
  // Search rings of cells outwards until the nearest hit cannot be beaten by a further ring.
  for (int ring = 0; ring < 64; ++ring) {
    for (int x = cx - ring; x <= cx + ring; ++x)
      for (int z = cz - ring; z <= cz + ring; ++z) {
        if (std::max(std::abs(x - cx), std::abs(z - cz)) != ring) continue;
        auto it = grid_.find(cellKey(x, z));
        if (it == grid_.end()) continue;
        for (uint32_t i : it->second) best = std::min(best, segmentDistance(p, segA(i), segB(i)));
      }
    // Cells not yet searched lie at least ring * kCell from p. A hit at 35 m in ring 0 is not
    // final, since a nearer segment may sit just over the border; ring 1 settles it, as 35 <= 40.
    if (best <= static_cast<float>(ring) * kCell) return best;
  }
  // Reached when the rings gave no hit within 63 cells (2520 m), so each segment is measured.
  for (size_t i = 0; i < segmentCount(); ++i) best = std::min(best, segmentDistance(p, segA(i), segB(i)));
  return best;
}

}  // namespace tc
