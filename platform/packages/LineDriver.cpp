#include "platform/packages/LineDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/packages/RacingLine.h"

namespace tc {

namespace {
/// Stretch of the line searched around the last place each step, metres.
constexpr float kSearchWindow = 60.0f;
/// How far ahead the rider aims: a base plus so many seconds of travel, metres.
constexpr float kLookBase = 6.0f;
constexpr float kLookPerSpeed = 0.45f;
/// Riders further ahead than this (or than their braking distance) are not watched, metres.
constexpr float kWatchAhead = 16.0f;
/// Seconds of travel ahead within which a rider moves over to pass.
constexpr float kLaneChangeTime = 2.2f;
/// Gap kept behind a rider that cannot be passed, metres.
constexpr float kFollowGap = 5.0f;
/// Half a rider's width and the room left when passing, metres.
constexpr float kRiderHalfWidth = 0.35f;
constexpr float kSideMargin = 1.5f;

glm::vec3 flatUnit(glm::vec3 v) {
  v.y = 0;
  float l = glm::length(v);
  return l > 1e-5f ? v / l : glm::vec3(0, 0, 1);
}
}  // namespace

float LineDriver::steerTowards(const BikeSpec& stats, const glm::vec3& position, const glm::vec3& forward,
                               float speed, const glm::vec3& aim) {
  glm::vec3 f = flatUnit(forward);
  glm::vec3 to = aim - position;
  to.y = 0;
  float dist = glm::length(to);
  if (dist < 1e-3f) return 0;
  to /= dist;
  // Signed angle from the heading to the aim, right positive (+x is right of +z).
  float sinA = f.z * to.x - f.x * to.z;
  float cosA = glm::dot(f, to);
  float v = std::max(std::abs(speed), 2.0f);
  float maxRate = BikeHandling::maxYawRate(stats, v);
  if (maxRate <= 0) return 0;
  // Behind: full lock towards it.
  if (cosA < 0) return sinA >= 0 ? 1.0f : -1.0f;
  float yawRate = 2.0f * sinA / dist * v;
  return std::clamp(yawRate / maxRate, -1.0f, 1.0f);
}

float LineDriver::throttleFor(const BikeSpec& stats, float speed, float target) {
  if (stats.topSpeed <= 0) return 0;
  if (speed > target + 0.8f) return -std::clamp((speed - target) / 4.0f, 0.15f, 1.0f);
  // The handling rides at topSpeed * throttle: asking for the target holds it there.
  return std::clamp(target / stats.topSpeed, 0.0f, 1.0f);
}

namespace {
/// How far round a rider's known progress its place is searched for, metres: from a quarter of
/// this behind to all of it ahead (RacingLine::project's window).
constexpr float kNearWindow = 20.0f;

float lateralAt(const RacingLine& line, float sp, const glm::vec3& p) {
  glm::vec3 d = p - line.pointAt(sp);
  d.y = 0;
  return glm::dot(d, line.rightAt(sp));
}
}  // namespace

float LineDriver::aheadOf(const RacingLine& line, float s, float sp) {
  float ahead = sp - s;
  if (line.closed()) {
    if (ahead < -line.length() * 0.5f) ahead += line.length();
    if (ahead > line.length() * 0.5f) ahead -= line.length();
  }
  return ahead;
}

void LineDriver::locate(const RacingLine& line, float s, const glm::vec3& p, float& ahead, float& lateral) {
  const float sp = line.project(p, s - kSearchWindow * 0.5f, kSearchWindow * 2.0f);
  ahead = aheadOf(line, s, sp);
  lateral = lateralAt(line, sp, p);
}

void LineDriver::placeNear(const RacingLine& line, float near, const glm::vec3& p, float& sp,
                           float& lateral) {
  sp = line.project(p, near, kNearWindow);
  lateral = lateralAt(line, sp, p);
}

float LineDriver::heedAhead(float speed, float otherSpeed, float braking) {
  // keepClear()'s first two tests, in its own words.
  if (otherSpeed >= speed - 0.3f) return kFollowGap;
  return std::max({kWatchAhead, speed * kLaneChangeTime + kFollowGap,
                   speed * speed / (2.0f * std::max(braking, 1.0f)) + kFollowGap + 6.0f});
}

void LineDriver::keepClear(float speed, float at, float edge, float braking, const Other& other, float& lane,
                           float& maxSpeed, float* passAt) {
  float ahead = other.ahead;
  // Far enough ahead to change lanes in time, or to stop.
  float watch = std::max({kWatchAhead, speed * kLaneChangeTime + kFollowGap,
                          speed * speed / (2.0f * std::max(braking, 1.0f)) + kFollowGap + 6.0f});
  if (ahead < 0.5f || ahead > watch) return;
  if (other.speed >= speed - 0.3f && ahead > kFollowGap) return;  // not closing in
  float gap = kRiderHalfWidth + other.halfWidth + kSideMargin;
  float lat = other.lateral;
  if (std::abs(lat - lane) >= gap) return;
  // Pass on the nearer side that fits on the track; else fall in behind.
  float left = lat - gap, right = lat + gap;
  bool leftFits = left >= -edge, rightFits = right <= edge;
  bool goLeft = std::abs(at - left) <= std::abs(at - right);
  if (goLeft && !leftFits) goLeft = false;
  if (!goLeft && !rightFits) goLeft = leftFits;
  if (leftFits || rightFits) {
    lane = goLeft ? left : right;
    if (passAt) *passAt = std::min(*passAt, ahead);
    return;
  }
  float room = std::max(0.0f, ahead - kFollowGap);
  maxSpeed =
      std::min(maxSpeed, std::max(0.0f, other.speed) + std::sqrt(2.0f * std::max(braking, 1.0f) * room));
}

DriveCommand LineDriver::drive(const RacingLine& line, const BikeSpec& stats, const glm::vec3& position,
                               const glm::vec3& forward, float speed, const Goal& goal) {
  DriveCommand cmd;
  if (line.empty()) return cmd;
  float before = s_;
  s_ = placed_ ? line.project(position, s_, kSearchWindow) : line.project(position);
  if (placed_) {
    float moved = s_ - before;
    if (line.closed()) {
      if (moved < -line.length() * 0.5f) moved += line.length();
      if (moved > line.length() * 0.5f) moved -= line.length();
    }
    travelled_ += moved;
  }
  placed_ = true;

  float v = std::max(speed, 0.0f);
  float look = kLookBase + kLookPerSpeed * v;
  float sAim = s_ + look;
  glm::vec3 aim = line.pointAt(sAim) + line.rightAt(sAim) * goal.lane;
  cmd.steer = steerTowards(stats, position, forward, speed, aim);

  float cap = std::min({goal.cruise, goal.maxSpeed, stats.topSpeed});
  float horizon = cap * cap / (2.0f * std::max(goal.braking, 1.0f)) + 20.0f;
  // The steering gives less of the turn the faster the bike goes: the bend's speed allows for it.
  float easeLoss = (1.0f - std::clamp(stats.steerAtTop, 0.0f, 1.0f)) / std::max(1.0f, stats.topSpeed);
  target_ = line.speedLimit(s_, goal.grip, goal.braking, cap, horizon, easeLoss);
  if (!line.closed() && s_ >= line.length() - 0.5f) target_ = 0;
  cmd.throttle = throttleFor(stats, speed, target_);
  return cmd;
}

}  // namespace tc
