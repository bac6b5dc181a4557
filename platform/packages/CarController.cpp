#include "platform/packages/CarController.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/packages/BikeController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

namespace {
/// Sideways lane change, m/s.
constexpr float kLaneRate = 2.5f;
/// A mistake holds the rival to this share of the speed it had when it made it.
constexpr float kMistakeSpeed = 0.7f;
/// No mistake starts with the player nearer than this, metres.
constexpr float kMistakeClear = 40.0f;
/// The player this close behind (metres along the line) is defended against.
constexpr float kDefendBehind = 12.0f;
/// How far across a rival of skill 1 moves to cover the player's line, metres.
constexpr float kDefendReach = 1.5f;
/// Lane kept off the edge of the track, metres.
constexpr float kEdgeMargin = 0.8f;
/// Braking while rolling to a stop after the switch went off (share of full brake).
constexpr float kStopBrake = 0.5f;
/// Rolling speed after being put back on the line, m/s.
constexpr float kUnstuckSpeed = 3.0f;

// A function-local static is built on first use, so it is ready whenever the first controller is
// enabled. The 64 is reserved capacity, not a limit.
std::vector<CarController*>& registry() {
  static std::vector<CarController*> r = [] {
    std::vector<CarController*> v;
    v.reserve(64);
    return v;
  }();
  return r;
}

// Moves by at most maxStep and stops exactly at the target, so the lane cannot overshoot and
// oscillate.
float approach(float from, float to, float maxStep) {
  return from < to ? std::min(to, from + maxStep) : std::max(to, from - maxStep);
}

/// How far a rider's own progress may stand from where the line search would place it, metres:
/// a step or two of travel, and the difference between two searches of one line.
constexpr float kProgressSlack = 5.0f;
/// Most riders (other than the player) one rider steers round in a step: the nearest ahead.
constexpr size_t kMostHeeded = 7;

/// Every enabled rider by its progress along its racing line, rebuilt once a fixed step (when a
/// rider asks a second time); riders whose progress means nothing yet (not driving, not placed)
/// are listed apart and always looked at. Positions are the registry's, so the riders in reach
/// are visited in registry order, as a full scan visits them.
struct NeighbourIndex {
  struct Entry {
    float s;
    int at;  ///< position in the registry
  };
  uint64_t generation = 1;
  std::vector<Entry> sorted;  ///< by s, for riders on `line`
  std::vector<int> always;    ///< registry positions of the rest
  std::vector<int> found;
  /// The riders one rider heeds this step: where in the registry, whether they ride its line,
  /// and what it knows of them so far.
  struct Heeded {
    int at;
    bool onLine;
    LineDriver::Other other;
  };
  std::vector<Heeded> heeded;
  const GameObject* path = nullptr;
  uint64_t registryVersion = 0;  ///< the registry's version the index was built from
};
/// Moves on whenever a rider joins or leaves the registry, whose positions then shift.
uint64_t registryVersion = 0;
NeighbourIndex& neighbourIndex() {
  static NeighbourIndex index;
  return index;
}

// Uses the world scale, and abs() keeps a mirrored object's width positive. Without a box the
// result is 0, leaving only the fixed margins in keepClear().
float halfWidthOf(const GameObject& o) {
  const BoxCollider* box = o.getComponent<BoxCollider>();
  return box ? std::abs(box->size.x * o.transform().lossyScale().x) * 0.5f : 0.0f;
}
}  // namespace

const std::vector<CarController*>& CarController::all() {
  return registry();
}

void CarController::onEnable() {
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
  ++registryVersion;
}

void CarController::onDisable() {
  std::erase(registry(), this);
  ++registryVersion;
}

BikeSpec CarController::stats() const {
  float k = std::clamp(skill, 0.0f, 1.0f);
  return {topSpeed, acceleration, braking, 0.85f + 0.25f * k, 32.0f};
}

void CarController::prepare() {
  prepared_ = true;
  if (path) line_.setFromChildren(*path, true);
  driver_.reset();
  glm::vec3 pos = transform().position();
  float s = line_.project(pos);
  float edge = std::max(0.0f, trackHalfWidth - kEdgeMargin);
  homeLane_ = std::clamp(glm::dot(pos - line_.pointAt(s), line_.rightAt(s)), -edge, edge);
  lane_ = homeLane_;
  // Each rival wanders to its own rhythm: take its place among its siblings.
  int index = 0;
  if (GameObject* parent = gameObject().parent())
    for (size_t i = 0; i < parent->childCount(); ++i)
      if (parent->child(i) == &gameObject()) index = static_cast<int>(i);
  phase_ = 1.7f * static_cast<float>(index);
  // Its own sequence, seeded from the game's source as it stands (read, not drawn: the game's
  // other draws stay as they were) and its place among its siblings.
  luck_ = (Random::state() ^ (0x9E3779B97F4A7C15ull * static_cast<uint64_t>(index + 1))) | 1;
  Engine* e = Engine::current();
  player_ = e ? e->findObjectOfType<BikeController>() : nullptr;
}

void CarController::defend(float s, float edge, float& wantLane) const {
  if (!player_ || !player_->isActiveAndEnabled() || line_.empty()) return;
  glm::vec3 p = player_->transform().position();
  float sp = line_.project(p, s, kDefendBehind * 2.0f);
  float behind = s - sp;
  if (line_.closed() && behind < -line_.length() * 0.5f) behind += line_.length();
  if (behind <= 1.0f || behind > kDefendBehind) return;
  float theirs = glm::dot(p - line_.pointAt(sp), line_.rightAt(sp));
  float reach = kDefendReach * std::clamp(skill, 0.0f, 1.0f) * (1.0f - behind / kDefendBehind);
  wantLane = std::clamp(wantLane + std::clamp(theirs - wantLane, -reach, reach), -edge, edge);
}

void CarController::avoid(float s, float& wantLane, float& maxSpeed) const {
  float edge = std::max(0.0f, trackHalfWidth - kEdgeMargin);
  float planBraking = 6.0f + 4.0f * std::clamp(skill, 0.0f, 1.0f);
  glm::vec3 dir = line_.directionAt(s);
  glm::vec3 pos = transform().position();
  // LineDriver::heedAhead for a rider slower than this one, and for one that is not (it depends
  // on nothing else of the other rider).
  const float heedSlower = LineDriver::heedAhead(speed_, -1e9f, planBraking);
  const float heedOthers = LineDriver::heedAhead(speed_, speed_, planBraking);
  // Cheap tests first, so only riders close by and in the stretch of line that matters are
  // placed on it. `along`: the rider's own progress less `s` (metres, round the loop), when known.
  auto inReach = [&](const GameObject& o, float speed, const float* along, LineDriver::Other& other) {
    // Behind: out at once (the rest of the tests need the rider's heading).
    if (along && *along < 0.5f - kProgressSlack) return false;
    glm::vec3 p = o.transform().position();
    if (glm::distance(p, pos) > 60.0f) return false;
    other.speed = speed * glm::dot(o.transform().forward(), dir);
    // Nor those so far ahead that keepClear would pass them by (with room for stale progress).
    return !along || *along <= (other.speed >= speed_ - 0.3f ? heedOthers : heedSlower) + kProgressSlack;
  };
  // `rider`: the rival, when it rides this line.
  auto heed = [&](const GameObject& o, LineDriver::Other other, const CarController* rider) {
    if (rider) {
      float sp = 0;
      rider->placeOn(sp, other.lateral, other.halfWidth);
      other.ahead = LineDriver::aheadOf(line_, s, sp);
    } else {
      other.halfWidth = halfWidthOf(o);
      LineDriver::locate(line_, s, o.transform().position(), other.ahead, other.lateral);
    }
    LineDriver::keepClear(speed_, lane_, edge, planBraking, other, wantLane, maxSpeed);
  };
  const auto& riders = registry();
  NeighbourIndex& index = neighbourIndex();
  if (askedIn_ == index.generation || index.path != path.get() || index.registryVersion != registryVersion) {
    // A new step (or another line, or riders came or went): sort the riders afresh.
    ++index.generation;
    index.path = path.get();
    index.registryVersion = registryVersion;
    index.sorted.clear();
    index.always.clear();
    for (size_t i = 0; i < riders.size(); ++i) {
      const CarController* c = riders[i];
      const bool onLine = c->path == path && c->canBeControlled && c->prepared_ && c->driver_.placed();
      if (onLine)
        index.sorted.push_back({c->driver_.progress(), static_cast<int>(i)});
      else
        index.always.push_back(static_cast<int>(i));
    }
    std::sort(index.sorted.begin(), index.sorted.end(),
              [](const NeighbourIndex::Entry& a, const NeighbourIndex::Entry& b) {
                return a.s < b.s || (a.s == b.s && a.at < b.at);
              });
  }
  askedIn_ = index.generation;
  index.found = index.always;
  const float length = line_.length();
  const size_t n = index.sorted.size();
  // Riders on the line are looked at only in the stretch where inReach() could take them: from
  // just behind (stale progress) to as far ahead as keepClear ever looks at this speed, and a
  // metre more each way so that inReach() alone decides at the edges.
  const float behind = kProgressSlack - 0.5f + 1.0f;
  const float reach = std::max(heedSlower, heedOthers) + kProgressSlack + 1.0f;
  if (!line_.closed() || length <= 2.0f * (reach + behind)) {
    // Open lines: one stretch of the sorted list; short loops: everyone.
    const float lo = line_.closed() ? -1e30f : s - behind;
    const float hi = line_.closed() ? 1e30f : s + reach;
    auto first = std::lower_bound(index.sorted.begin(), index.sorted.end(), lo,
                                  [](const NeighbourIndex::Entry& e, float v) { return e.s < v; });
    for (auto it = first; it != index.sorted.end() && it->s <= hi; ++it) index.found.push_back(it->at);
  } else if (n > 0) {
    // A loop: walk on from `behind` metres back, round past the end if need be.
    float from = std::fmod(s - behind, length);
    if (from < 0) from += length;
    const auto first = std::lower_bound(index.sorted.begin(), index.sorted.end(), from,
                                        [](const NeighbourIndex::Entry& e, float v) { return e.s < v; });
    size_t k = static_cast<size_t>(first - index.sorted.begin());
    for (size_t seen = 0; seen < n; ++seen, ++k) {
      const NeighbourIndex::Entry& e = index.sorted[k % n];
      float along = e.s - from;
      if (along < 0) along += length;
      if (along > reach + behind) break;
      index.found.push_back(e.at);
    }
  }
  // In a pack only the nearest few ahead are heeded (the rest are behind those): `found` holds
  // the riders off the line first, then those on it from the nearest behind onwards, so the walk
  // stops at the kMostHeeded-th taken and the cost per rider stays the same however many ride.
  // A race of eight never has that many in reach.
  index.heeded.clear();
  size_t onLineTaken = 0;
  for (int at : index.found) {
    const CarController* c = riders[static_cast<size_t>(at)];
    if (c == this || !c->isActiveAndEnabled()) continue;
    const bool onLine = c->path == path && c->canBeControlled && c->prepared_ && c->driver_.placed();
    float along = c->driver_.progress() - s;
    if (line_.closed()) {
      if (along < -length * 0.5f) along += length;
      if (along > length * 0.5f) along -= length;
    }
    LineDriver::Other other;
    if (!inReach(c->gameObject(), c->speed(), onLine ? &along : nullptr, other)) continue;
    index.heeded.push_back({at, onLine, other});
    if (onLine && ++onLineTaken == kMostHeeded) break;
  }
  std::sort(index.heeded.begin(), index.heeded.end(),
            [](const NeighbourIndex::Heeded& a, const NeighbourIndex::Heeded& b) { return a.at < b.at; });
  for (const NeighbourIndex::Heeded& h : index.heeded) {
    const CarController* c = riders[static_cast<size_t>(h.at)];
    heed(c->gameObject(), h.other, h.onLine ? c : nullptr);
  }
  if (player_ && player_->isActiveAndEnabled()) {
    LineDriver::Other other;
    if (inReach(player_->gameObject(), player_->speed(), nullptr, other))
      heed(player_->gameObject(), other, nullptr);
  }
}

void CarController::placeOn(float& sp, float& lateral, float& halfWidth) const {
  const glm::vec3 p = transform().position();
  const float near = driver_.progress();
  if (!placed_.valid || placed_.from != p || placed_.near != near) {
    placed_.valid = true;
    placed_.from = p;
    placed_.near = near;
    LineDriver::placeNear(line_, near, p, placed_.sp, placed_.lateral);
    placed_.halfWidth = halfWidthOf(gameObject());
  }
  sp = placed_.sp;
  lateral = placed_.lateral;
  halfWidth = placed_.halfWidth;
}

void CarController::fixedUpdate() {
  float dt = static_cast<float>(Time::fixedDeltaTime());
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  if (rb && rb->isKinematic) {
    speed_ = 0;
    return;
  }
  if (!canBeControlled || !path || path->childCount() < 2) {
    // Let go: roll to a stop in a straight line.
    if (speed_ > 0.05f || std::abs(lean_) > 0.5f)
      handling_.step(stats(), speed_ > 0.05f ? -kStopBrake : 0.0f, 0, dt, transform(), rb, speed_, lean_);
    return;
  }
  if (!prepared_) prepare();
  controlledFor_ += dt;

  float k = std::clamp(skill, 0.0f, 1.0f);
  float wander = (1.0f - k) * 1.6f * std::sin(0.9f * controlledFor_ + phase_);
  float edge = std::max(0.0f, trackHalfWidth - kEdgeMargin);
  float wantLane = std::clamp(homeLane_ + wander, -edge, edge);
  float maxSpeed = 1e9f;
  defend(driver_.progress(), edge, wantLane);
  avoid(driver_.progress(), wantLane, maxSpeed);
  lane_ = approach(lane_, wantLane, kLaneRate * dt);
  // Once a second of racing, a small chance of misjudging the bends ahead.
  if (mistakeLeft_ > 0) mistakeLeft_ -= dt;
  if (mistakeEvery > 0 && std::floor(controlledFor_) != std::floor(controlledFor_ - dt)) {
    luck_ ^= luck_ << 13, luck_ ^= luck_ >> 7, luck_ ^= luck_ << 17;
    // Never right beside the player: a lapse is the rival's loss, not a trap for the player.
    bool playerNear = player_ && player_->isActiveAndEnabled() &&
                      glm::distance(player_->transform().position(), transform().position()) < kMistakeClear;
    if (static_cast<double>(luck_ % 1000000) / 1e6 < 1.0 / mistakeEvery && mistakeLeft_ <= 0 && !playerNear) {
      mistakeLeft_ = kMistakeSeconds;
      mistakeCap_ = std::max(kUnstuckSpeed, speed_ * kMistakeSpeed);
      ++mistakes_;
    }
  }
  if (mistakeLeft_ > 0) maxSpeed = std::min(maxSpeed, mistakeCap_);

  LineDriver::Goal goal;
  goal.lane = lane_;
  goal.cruise = topSpeed * (0.9f + 0.1f * k);
  goal.grip = 6.6f + 4.8f * k;
  goal.braking = 6.0f + 4.0f * k;
  goal.maxSpeed = maxSpeed;
  BikeSpec s = stats();
  DriveCommand cmd = driver_.drive(line_, s, transform().position(), transform().forward(), speed_, goal);
  nextPoint = line_.nextPointAt(driver_.progress());
  handling_.step(s, cmd.throttle, cmd.steer, dt, transform(), rb, speed_, lean_);
  // Slow with the throttle open, ramming the same wall again and again, or crawling from one
  // wall contact to the next.
  bool gettingNowhere = cmd.throttle > 0.2f && (std::abs(speed_) < 1.0f || handling_.sinceHeadOn() < 1.0f ||
                                                (handling_.sinceContact() < 1.0f && std::abs(speed_) < 6.0f));
  stuckFor_ = gettingNowhere ? stuckFor_ + dt : 0;
  if (stuckFor_ >= stuckSeconds) unstick();
}

// Returns to the home lane rather than the current one, dropping any passing move under way. The
// present height is kept, since only the sideways place and heading are taken from the line.
void CarController::unstick() {
  stuckFor_ = 0;
  ++unstuck_;
  float s = driver_.progress();
  glm::vec3 dir = line_.directionAt(s);
  glm::vec3 at = line_.pointAt(s) + line_.rightAt(s) * homeLane_;
  at.y = transform().position().y;
  // Yaw is measured from +z towards +x, so a line running along +x gives 90 degrees.
  glm::quat facing = glm::angleAxis(std::atan2(dir.x, dir.z), glm::vec3(0, 1, 0));
  if (Rigidbody* rb = gameObject().getComponent<Rigidbody>()) {
    rb->teleport(at, facing);
    rb->setVelocity(dir * kUnstuckSpeed);
  } else {
    transform().setPosition(at);
    transform().setRotation(facing);
  }
  // Kept equal to the body's new velocity, so the next handling step continues from the same
  // speed.
  speed_ = kUnstuckSpeed;
  lean_ = 0;
  lane_ = homeLane_;
  handling_.reset();
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(CarController, {
  c.field("canBeControlled", &CarController::canBeControlled)
      .field("path", &CarController::path)
      .field("topSpeed", &CarController::topSpeed)
      .field("skill", &CarController::skill)
      .field("acceleration", &CarController::acceleration)
      .field("braking", &CarController::braking)
      .field("trackHalfWidth", &CarController::trackHalfWidth)
      .field("stuckSeconds", &CarController::stuckSeconds)
      .field("mistakeEvery", &CarController::mistakeEvery)
      .field("nextPoint", &CarController::nextPoint);
  c.op("setCanBeControlled", &CarController::setCanBeControlled);
})
