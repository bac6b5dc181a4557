/*
 * Carries scene components into the physics world and its results back to them. Added bodies and
 * colliders only wait in pending lists; the next fixed step registers them, passes changed
 * transforms in, advances the world, writes dynamic poses back and then calls the components'
 * enter and exit handlers. Each registered collider has a serial number that travels through the
 * world as user data, and bySerial_ leads from it back to the component for both events and ray
 * hits.
 */
#include "platform/physics/PhysicsSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine) {
  // The hook captures this, so the system has to live for as long as the engine runs fixed steps.
  engine_.addHook(FramePhase::FixedStep, [this] { fixedStep(); });
}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem* PhysicsSystem::of(Engine* e) {
  if (!e) return nullptr;
  if (auto* p = e->service<PhysicsSystem>()) return p;
  return &e->ownService(std::make_unique<PhysicsSystem>(*e));
}

namespace {
Pose worldPose(const GameObject& o, const glm::vec3& center) {
  const Transform& t = o.transform();
  // The centre is scaled before it is rotated, as it is given in the object's local frame: centre
  // (1,0,0) at scale 2 lies 2 m along the object's own x axis.
  glm::quat r = t.rotation();
  glm::vec3 s = t.lossyScale();
  return {t.position() + r * (center * s), r};
}
}  // namespace

void PhysicsSystem::add(Collider& c) {
  if (std::find(pendingColliders_.begin(), pendingColliders_.end(), &c) == pendingColliders_.end())
    pendingColliders_.push_back(&c);
}

void PhysicsSystem::add(Rigidbody& b) {
  if (std::find(pendingBodies_.begin(), pendingBodies_.end(), &b) == pendingBodies_.end())
    pendingBodies_.push_back(&b);
}

void PhysicsSystem::remove(Collider& c) {
  // Comes before the registered_ test, so a collider removed while still waiting leaves no
  // dangling pointer in the list.
  std::erase(pendingColliders_, &c);
  if (!c.registered_) return;
  world_.removeCollider(c.handle_);
  std::erase(colliders_, &c);
  bySerial_.erase(c.serial_);
  c.registered_ = false;
  c.handle_ = {};
  c.body_ = nullptr;
}

void PhysicsSystem::remove(Rigidbody& b) {
  std::erase(pendingBodies_, &b);
  if (!b.registered_) return;
  // Its colliders go with it; they re-register as static or under another body.
  for (auto it = bySerial_.begin(); it != bySerial_.end();) {
    Collider* c = it->second;
    // Steps on before the erase below, which invalidates the iterator of the erased entry.
    ++it;
    if (c->body_ == &b) {
      bySerial_.erase(c->serial_);
      c->registered_ = false;
      c->handle_ = {};
      c->body_ = nullptr;
      // Only queued here: when the next step registers it, b no longer counts as registered unless
      // it was added again, so the collider becomes static.
      if (c->isActiveAndEnabled()) add(*c);
    }
  }
  world_.destroyBody(b.handle_);
  std::erase(bodies_, &b);
  b.registered_ = false;
  b.handle_ = {};
}

void PhysicsSystem::registerBody(Rigidbody& b) {
  if (b.registered_ || !b.isActiveAndEnabled()) return;
  BodyDesc d;
  const Transform& t = b.transform();
  d.pose = {t.position(), t.rotation()};
  d.mass = b.mass;
  d.kinematic = b.isKinematic;
  d.freezeRotation = b.freezeRotation;
  d.linearDamping = b.drag;
  d.angularDamping = b.angularDrag;
  d.friction = b.friction;
  b.handle_ = world_.createBody(d);
  b.registered_ = true;
  // Recording the starting pose keeps the next sync from taking it for a move by hand.
  b.syncedPos_ = d.pose.position;
  b.syncedRot_ = d.pose.rotation;
  bodies_.push_back(&b);
  // Colliders that were static until now join the body.
  std::vector<Collider*> move;
  // Collected first, because remove() erases from the map being walked. The queued colliders are
  // registered later in the same syncBeforeStep().
  for (auto& [serial, c] : bySerial_)
    if (!c->body_ && c->gameObject().getComponentInParent<Rigidbody>() == &b) move.push_back(c);
  for (Collider* c : move) {
    remove(*c);
    add(*c);
  }
}

void PhysicsSystem::registerCollider(Collider& c) {
  if (c.registered_ || !c.isActiveAndEnabled()) return;
  Rigidbody* body = c.gameObject().getComponentInParent<Rigidbody>();
  if (body && (!body->isActiveAndEnabled() || !body->registered_)) body = nullptr;
  GameObject& o = c.gameObject();
  glm::vec3 scale = o.transform().lossyScale();
  Pose pose;
  if (body) {
    // Relative to the body: the collider's world pose seen from the body's frame.
    Pose w = worldPose(o, c.center);
    // With the body at (10,0,0) turned 90° about y, a collider at world (12,0,0) gets the local
    // position (0,0,2).
    glm::quat inv = glm::inverse(body->transform().rotation());
    pose.position = inv * (w.position - body->transform().position());
    pose.rotation = glm::normalize(inv * w.rotation);
  } else {
    pose = worldPose(o, c.center);
  }
  // A fresh serial for every registration: an event still carrying an old one finds nothing in
  // bySerial_ and is dropped.
  c.serial_ = nextSerial_++;
  c.handle_ =
      world_.addCollider(body ? body->handle_ : BodyId{}, c.shape(scale), pose, c.isTrigger, c.serial_);
  if (!c.handle_) return;
  c.body_ = body;
  c.registered_ = true;
  bySerial_[c.serial_] = &c;
  // Colliders on a body move with it and isStatic ones stay put, so neither needs its pose
  // compared each step.
  if (!body && !c.isStatic) {
    colliders_.push_back(&c);
    c.syncedPos_ = pose.position;
    c.syncedRot_ = pose.rotation;
  }
}

void PhysicsSystem::refreshKinematic(Rigidbody& b) {
  // Nothing is lost before registration, since registerBody() reads both flags itself.
  if (!b.registered_) return;
  world_.setKinematic(b.handle_, b.isKinematic);
  world_.setFreezeRotation(b.handle_, b.freezeRotation);
}

void PhysicsSystem::syncBeforeStep() {
  // Bodies first, so colliders registered below can join them.
  for (size_t i = 0; i < pendingBodies_.size(); ++i) registerBody(*pendingBodies_[i]);
  pendingBodies_.clear();
  for (size_t i = 0; i < pendingColliders_.size(); ++i) registerCollider(*pendingColliders_[i]);
  pendingColliders_.clear();
  for (Rigidbody* b : bodies_) {
    const Transform& t = b->transform();
    glm::vec3 p = t.position();
    glm::quat r = t.rotation();
    // A kinematic body is given its target every step, moved or not; a dynamic one belongs to the
    // simulation unless its transform differs from the last synced pose.
    if (b->isKinematic) {
      world_.moveKinematic(b->handle_, {p, r});
    } else if (p != b->syncedPos_ || r != b->syncedRot_) {
      world_.setPose(b->handle_, {p, r});  // moved by hand: teleport
    }
    b->syncedPos_ = p;
    b->syncedRot_ = r;
  }
  // Only those that moved: re-posing one makes the broadphase look at it again.
  for (Collider* c : colliders_) {
    const Pose pose = worldPose(c->gameObject(), c->center);
    if (pose.position == c->syncedPos_ && pose.rotation == c->syncedRot_) continue;
    world_.setColliderWorldPose(c->handle_, pose);
    c->syncedPos_ = pose.position;
    c->syncedRot_ = pose.rotation;
  }
}

void PhysicsSystem::syncAfterStep() {
  for (Rigidbody* b : bodies_) {
    if (b->isKinematic) continue;
    Pose p = world_.getPose(b->handle_);
    Transform& t = b->transform();
    t.setPosition(p.position);
    t.setRotation(p.rotation);
    // Read back from the transform rather than copied from p: the next comparison is exact, and
    // any rounding in the setters would otherwise look like a teleport.
    b->syncedPos_ = t.position();
    b->syncedRot_ = t.rotation();
  }
}

void PhysicsSystem::dispatch(const std::vector<PairEvent>& events, bool trigger) {
  eventsCopy_.assign(events.begin(), events.end());
  for (const PairEvent& e : eventsCopy_) {
    auto ia = bySerial_.find(e.userDataA);
    auto ib = bySerial_.find(e.userDataB);
    if (ia == bySerial_.end() || ib == bySerial_.end()) continue;  // one side is gone
    Collider* a = ia->second;
    Collider* b = ib->second;
    auto deliver = [&](Collider* self, Collider* other) {
      GameObject* targets[2] = {&self->gameObject(), nullptr};
      // The body's object is added only when it differs from the collider's own, so no component
      // hears the same event twice.
      if (self->body_ && &self->body_->gameObject() != targets[0]) targets[1] = &self->body_->gameObject();
      for (GameObject* o : targets) {
        if (!o) continue;
        // The size is read again each round because a handler may change the component list.
        for (size_t i = 0; i < o->components().size(); ++i) {
          Component* comp = o->components()[i].get();
          if (!comp->isActiveAndEnabled()) continue;
          if (!trigger)
            comp->onCollisionEnter(*other);
          else if (e.type == PairEventType::Enter)
            comp->onTriggerEnter(*other);
          else
            comp->onTriggerExit(*other);
          // A handler may remove colliders; stop if this pair is gone.
          if (!bySerial_.count(e.userDataA) || !bySerial_.count(e.userDataB)) return;
        }
      }
    };
    if (!trigger && e.type == PairEventType::Exit) continue;
    deliver(a, b);
    if (bySerial_.count(e.userDataA) && bySerial_.count(e.userDataB)) deliver(b, a);
  }
}

void PhysicsSystem::fixedStep() {
  syncBeforeStep();
  world_.step(static_cast<float>(Time::kFixedDeltaTime));
  syncAfterStep();
  // Runs after the poses are written back, so handlers see transforms from the end of the step.
  dispatch(world_.triggerEvents(), true);
  dispatch(world_.contactEvents(), false);
}

std::optional<PhysicsSystem::Hit> PhysicsSystem::raycast(const glm::vec3& origin, const glm::vec3& dir,
                                                         float maxDistance, const Rigidbody* ignore,
                                                         uint32_t mask) const {
  // A zero direction casts straight down; normalizing makes maxDistance a length in world units,
  // so a hit at fraction 0.25 of 8 is reported at 2.
  glm::vec3 d = glm::length(dir) > 0 ? glm::normalize(dir) : glm::vec3(0, -1, 0);
  auto hit = world_.raycast(origin, origin + d * maxDistance, mask,
                            ignore && ignore->registered_ ? ignore->handle_ : BodyId{});
  if (!hit) return std::nullopt;
  auto it = bySerial_.find(hit->userData);
  return Hit{hit->point, hit->normal, hit->fraction * maxDistance,
             it == bySerial_.end() ? nullptr : it->second};
}

}  // namespace tc
