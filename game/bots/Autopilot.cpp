#include "game/bots/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "game/world/AnimatorSlide.h"
#include "game/world/DialogScript.h"
#include "game/world/LevelManager.h"
#include "game/world/levelgen/LevelData.h"
#include "platform/anim/Animator.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CarController.h"
#include "platform/packages/RouteFollower.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
Autopilot* g_current = nullptr;

/// Kept between the bike and the edge of the road, metres.
constexpr float kEdgeMargin = 1.2f;
/// Sideways lane change, m/s.
constexpr float kLaneRate = 5.0f;
/// Share of the bike's grip and braking the bot relies on.
constexpr float kGripShare = 0.95f;
constexpr float kBrakeShare = 0.7f;
/// Top speed in rides, where traffic and checkpoints come up often, m/s.
constexpr float kRideCruise = 20.0f;
/// Closer than this to its goal the bot aims straight at it, metres.
constexpr float kDirectAim = 30.0f;
/// Stuck: throttle open, hardly moving, for this long; then backs off for so long (seconds).
constexpr float kStuckAfter = 1.5f;
constexpr float kBackOff = 1.2f;
/// Sideways speed the bot counts on when moving over to pass, m/s; and the slowest it passes at.
constexpr float kSideSpeed = 2.0f;
constexpr float kSlowestPass = 6.0f;
/// Things further away than this are not looked at, metres.
constexpr float kWatchRadius = 80.0f;
/// Stretch of the road searched around the bike's last place each step, metres.
constexpr float kSearchWindow = 60.0f;
/// Game seconds each story line is shown before the bot taps on.
constexpr double kReadFor = 0.4;

float halfWidthOf(const GameObject& o) {
  float w = 0.5f;
  if (const BoxCollider* box = o.getComponent<BoxCollider>())
    w = std::max(std::abs(box->size.x * o.transform().lossyScale().x),
                 std::abs(box->size.z * o.transform().lossyScale().z)) *
        0.5f;
  else if (const SphereCollider* sphere = o.getComponent<SphereCollider>())
    w = sphere->radius * std::max(o.transform().lossyScale().x, o.transform().lossyScale().z);
  return w;
}

/// A sliding obstacle covers the whole of its swing: its middle and the swing either side,
/// in world space, from the same timing as the slide itself.
void sweep(const GameObject& o, glm::vec3& centre, glm::vec3& swing) {
  const auto* slide = o.getComponent<AnimatorSlide>();
  const auto* anim = o.getComponentInParent<Animator>();
  if (!slide || !anim || slide->period <= 0) return;
  constexpr double kTwoPi = 6.283185307179586;
  float sine = static_cast<float>(std::sin(kTwoPi * (anim->playTime() / slide->period + slide->phase)));
  const Transform* parent = o.transform().parent();
  glm::mat3 toWorld = parent ? glm::mat3(parent->worldMatrix()) : glm::mat3(1.0f);
  swing = toWorld * slide->offset;
  centre = o.transform().position() - swing * sine;
}

glm::vec3 flatUnit(glm::vec3 v) {
  v.y = 0;
  float l = glm::length(v);
  return l > 1e-5f ? v / l : glm::vec3(0, 0, 1);
}
}  // namespace

Autopilot* Autopilot::current() {
  return g_current;
}

void Autopilot::awake() {
  g_current = this;
}

void Autopilot::onDestroy() {
  if (g_current == this) g_current = nullptr;
  // The next scene starts with the player's own controls.
  if (Engine* e = Engine::current())
    if (Input* in = e->service<Input>()) in->clearOverride();
}

bool Autopilot::loadRoad(int level) {
  Engine* e = Engine::current();
  if (!e) return false;
  const auto data = LevelData::load(e->config().contentDir, level);
  if (!data) return false;
  std::vector<glm::vec3> pts;
  for (const glm::vec2& p : data->centerline) pts.emplace_back(p.x, 0.0f, p.y);
  line_.set(pts, data->closed);
  halfWidth_ = data->width * 0.5f;
  race_ = data->isRace();
  return !line_.empty();
}

void Autopilot::collect(GameObject& o) {
  if (!o.activeSelf()) return;
  const std::string& tag = o.tag();
  if (tag == "cp") checkpoints_.push_back(&o);
  if (tag == "End") ends_.push_back(&o);
  if (tag == "obstacle" || (tag == "Enemy" && !o.getComponent<CarController>())) things_.push_back(&o);
  for (size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i));
}

bool Autopilot::prepare() {
  Engine* e = Engine::current();
  gpm_ = e ? e->findObjectOfType<GamePlayManager>() : nullptr;
  if (!gpm_ || !gpm_->player || !gpm_->player->activeInHierarchy()) return false;
  bike_ = gpm_->player;
  controller_ = bike_->getComponent<BikeController>();
  if (!controller_) return false;
  const int n = GameConstants::activeLevel;
  GameObject* root = nullptr;
  if (gpm_->lm && n >= 1 && n <= static_cast<int>(gpm_->lm->levels.size()))
    root = gpm_->lm->levels[static_cast<size_t>(n - 1)].get();
  if (!loadRoad(n) && root) {
    // No level data: ride the racing line of the level, if it has one.
    for (size_t i = 0; i < root->childCount(); ++i)
      if (root->child(i)->name() == "racingLine") {
        line_.setFromChildren(*root->child(i), true);
        race_ = true;
      }
  }
  root_ = root;
  checkpoints_.reserve(64);
  ends_.reserve(8);
  things_.reserve(256);
  driver_.reset();
  collectedAt_ = 0;
  prepared_ = true;
  return true;
}

GameObject* Autopilot::nextGoal() const {
  if (!checkpoints_.empty()) return checkpoints_.front().get();
  return ends_.empty() ? nullptr : ends_.front().get();
}

void Autopilot::keepClear(bool alongLine, float s, const glm::vec3& towards, float edge, float& lane,
                          float& maxSpeed) {
  glm::vec3 pos = bike_->transform().position();
  float speed = controller_->speed();
  float braking = controller_->braking * kBrakeShare;
  bool onLine = alongLine && !line_.empty();
  glm::vec3 dir = onLine ? line_.directionAt(s) : flatUnit(towards - pos);
  glm::vec3 right(dir.z, 0, -dir.x);
  // Where the bike is across its way now: passes go round the side it is already on.
  float at = onLine ? glm::dot(pos - line_.pointAt(s), line_.rightAt(s)) : 0.0f;
  float passAt = 1e9f;
  auto consider = [&](const glm::vec3& p, float along, float halfWidth, const glm::vec3& swing) {
    if (glm::distance(p, pos) > kWatchRadius) return;
    LineDriver::Other o;
    o.speed = along;
    if (onLine) {
      LineDriver::locate(line_, s, p, o.ahead, o.lateral);
      o.halfWidth = halfWidth + std::abs(glm::dot(swing, line_.rightAt(s + o.ahead)));
    } else {
      o.ahead = glm::dot(p - pos, dir);
      o.lateral = glm::dot(p - pos, right);
      o.halfWidth = halfWidth + std::abs(glm::dot(swing, right));
    }
    LineDriver::keepClear(speed, at, edge, braking, o, lane, maxSpeed, &passAt);
  };
  for (const CarController* c : CarController::all()) {
    if (!c->isActiveAndEnabled()) continue;
    const Transform& t = c->transform();
    consider(t.position(), c->speed() * glm::dot(flatUnit(t.forward()), dir), 0.35f, glm::vec3(0.0f));
  }
  for (GameObject* th : pointers(things_)) {
    const Transform& t = th->transform();
    glm::vec3 centre = t.position(), swing(0.0f);
    if (glm::distance(centre, pos) > kWatchRadius) continue;
    sweep(*th, centre, swing);
    // Traffic moves along its route; obstacles stand (or slide across, which is not along).
    float along = 0;
    if (const auto* route = th->getComponent<RouteFollower>())
      along = route->currentSpeed() * glm::dot(flatUnit(t.forward()), dir);
    consider(centre, along, halfWidthOf(*th), swing);
  }
  // Slow enough to move across to the passing lane before getting there.
  float across = std::abs(lane - at);
  if (passAt < 1e8f && across > 0.5f)
    maxSpeed = std::min(maxSpeed, std::max(kSlowestPass, (passAt - 2.0f) * kSideSpeed / across));
}

void Autopilot::apply(float throttle, float steer) {
  cmd_ = {throttle, steer};
  if (Input* in = Engine::current()->service<Input>()) in->setOverride(throttle, steer);
}

void Autopilot::tapThroughStory() {
  Engine* e = Engine::current();
  if (!e) return;
  if (!gpm_) gpm_ = e->findObjectOfType<GamePlayManager>();
  if (!gpm_) return;
  GameObject* box = gpm_->dialogScript ? gpm_->dialogScript->dialogBox.get() : nullptr;
  const bool line = box && box->activeInHierarchy();
  const bool help = gpm_->tutorialPanel && gpm_->tutorialPanel->activeInHierarchy();
  if (!line && !help) {
    lineSince_ = -1;
    return;
  }
  const double now = Time::time();
  if (lineSince_ < 0) lineSince_ = now;
  if (now - lineSince_ < kReadFor) return;
  lineSince_ = now;
  // The first-run help covers the view; it is closed as a player would, with its button.
  if (help) return closeHelp();
  if (Button* b = box->getComponent<Button>(); b && b->interactable) b->press();
}

void Autopilot::closeHelp() {
  // Pressed, not called: a press is what a recording of the run keeps.
  std::vector<Button*> buttons;
  gpm_->tutorialPanel->getComponentsInChildren(buttons, false);
  for (Button* b : buttons)
    for (const Binding& call : b->onClick)
      if (call.op == "setTutorial" && b->press()) return;
  gpm_->setTutorial();
}

void Autopilot::fixedUpdate() {
  tapThroughStory();
  if (!prepared_ && !prepare()) return;
  if (!bike_->activeInHierarchy()) return;
  float dt = static_cast<float>(Time::fixedDeltaTime());
  Rigidbody* rb = bike_->getComponent<Rigidbody>();
  if (controller_->crash || (rb && rb->isKinematic)) {
    apply(0, 0);
    return;
  }
  if (race_ && !released_) {
    // Wait for "GO": the rivals are let go then.
    for (const CarController* c : CarController::all())
      if (c->canBeControlled) released_ = true;
    bool anyRival = !CarController::all().empty();
    if (!released_ && anyRival) {
      apply(0, 0);
      return;
    }
    released_ = true;
  }

  BikeSpec stats = controller_->stats();
  const Transform& t = bike_->transform();
  glm::vec3 pos = t.position(), fwd = t.forward();
  float speed = controller_->speed();

  // Backing off after getting stuck.
  if (backingFor_ > 0) {
    backingFor_ -= dt;
    apply(-1, cmd_.steer);
    return;
  }

  float edge = std::max(0.5f, halfWidth_ - kEdgeMargin);
  // Which objects matter changes only when the hierarchy does (checkpoints switching on).
  if (collectedAt_ != Engine::structureVersion()) {
    collectedAt_ = Engine::structureVersion();
    checkpoints_.clear();
    ends_.clear();
    things_.clear();
    if (root_) collect(*root_);
  }
  goal_ = race_ ? nullptr : nextGoal();
  // Where the bike is along the road, also while it aims straight at a goal.
  if (!line_.empty()) s_ = placed_ ? line_.project(pos, s_, kSearchWindow) : line_.project(pos);
  placed_ = true;
  float s = s_;
  bool direct = !goal_ ? line_.empty() : false;
  float wantLane = 0;
  if (goal_ && !line_.empty()) {
    glm::vec3 g = goal_->transform().position();
    float sg = line_.project(g, s, line_.length());
    float lat = glm::dot(g - line_.pointAt(sg), line_.rightAt(sg));
    float toGoal = glm::distance(glm::vec2(g.x, g.z), glm::vec2(pos.x, pos.z));
    // Off the road, behind, or close by: straight at it.
    direct = std::abs(lat) > halfWidth_ + 2.0f || sg < s - 5.0f || toGoal < kDirectAim;
    wantLane = std::clamp(lat, -edge, edge);
  } else if (goal_) {
    direct = true;
  }

  LineDriver::Goal goal;
  goal.cruise = race_ ? stats.topSpeed : std::min(stats.topSpeed, kRideCruise);
  goal.grip = BikeHandling::grip(stats) * kGripShare;
  goal.braking = stats.braking * kBrakeShare;
  DriveCommand cmd;
  if (direct && goal_) {
    glm::vec3 g = goal_->transform().position();
    glm::vec3 dir = flatUnit(g - pos);
    float lane = 0, maxSpeed = 1e9f;
    keepClear(false, s, g, edge, lane, maxSpeed);
    lane_ += std::clamp(lane - lane_, -kLaneRate * dt, kLaneRate * dt);
    glm::vec3 aim = g + glm::vec3(dir.z, 0, -dir.x) * lane_;
    cmd.steer = LineDriver::steerTowards(stats, pos, fwd, speed, aim);
    // Turn hard at walking pace when the goal is off to the side.
    float off = 1.0f - glm::dot(flatUnit(fwd), dir);
    float target = std::min({goal.cruise, maxSpeed, off > 0.3f ? 8.0f : goal.cruise});
    cmd.throttle = LineDriver::throttleFor(stats, speed, target);
  } else if (!line_.empty()) {
    float maxSpeed = 1e9f;
    keepClear(true, s, pos, edge, wantLane, maxSpeed);
    lane_ += std::clamp(wantLane - lane_, -kLaneRate * dt, kLaneRate * dt);
    goal.lane = lane_;
    goal.maxSpeed = maxSpeed;
    cmd = driver_.drive(line_, stats, pos, fwd, speed, goal);
  } else {
    apply(0, 0);
    return;
  }

  if (wallRider) {
    // Full throttle; the wall is what tells it to steer (the reset to the road frees it when jammed).
    bool touched = controller_->handlingModel().sinceContact() < kWallSteerSeconds;
    apply(1, touched ? cmd.steer : 0.0f);
    return;
  }
  // Stuck against something: back off, steering the other way, then go again.
  if (cmd.throttle > 0.3f && std::abs(speed) < 0.8f)
    stuckFor_ += dt;
  else
    stuckFor_ = 0;
  if (stuckFor_ > kStuckAfter) {
    stuckFor_ = 0;
    backingFor_ = kBackOff;
    cmd = {-1, -cmd.steer};
  }
  apply(cmd.throttle, cmd.steer);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Autopilot, { c.field("wallRider", &Autopilot::wallRider); })
