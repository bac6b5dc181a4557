/*
 * Ties collider and rigid body components to the physics system. Enabling and disabling pass them
 * to PhysicsSystem::add and remove, and the shape() overrides turn fields and scale into shape
 * descriptions. Rigidbody's velocity and force calls reach the world through the body's handle,
 * which exists only once a fixed step has registered the body; until then setters drop their value
 * and getters return zero.
 */
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

void Collider::onEnable() {
  if (auto* p = PhysicsSystem::of(Engine::current())) p->add(*this);
}
void Collider::onDisable() {
  if (auto* p = PhysicsSystem::of(Engine::current())) p->remove(*this);
}
// Running remove() a second time after a disable does no harm: it finds nothing queued or
// registered and returns.
void Collider::onDestroy() {
  onDisable();
}

ShapeDesc BoxCollider::shape(const glm::vec3& s) const {
  // Half extents, kept positive under a mirroring scale: size 2 at scale -3 gives 3.
  return ShapeDesc::box(glm::abs(size * s) * 0.5f);
}
ShapeDesc SphereCollider::shape(const glm::vec3& s) const {
  // A sphere can't stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) gives 1.5.
  float k = std::max(std::abs(s.x), std::max(std::abs(s.y), std::abs(s.z)));
  return ShapeDesc::sphere(radius * k);
}
ShapeDesc CapsuleCollider::shape(const glm::vec3& s) const {
  float r = radius * std::max(std::abs(s.x), std::abs(s.z));
  // The height never drops below the two end caps: radius 0.5 and height 2 at scale (3, 1, 1) give
  // r = 1.5 and height 3.
  return ShapeDesc::capsule(r, std::max(height * std::abs(s.y), 2 * r));
}
ShapeDesc MeshCollider::shape(const glm::vec3& s) const {
  std::vector<glm::vec3> v;
  v.reserve(vertices.size());
  for (auto& p : vertices) v.push_back(p * s);
  return ShapeDesc::mesh(std::move(v));
}

void Rigidbody::onEnable() {
  if (auto* p = PhysicsSystem::of(Engine::current())) p->add(*this);
}
void Rigidbody::onDisable() {
  if (auto* p = PhysicsSystem::of(Engine::current())) p->remove(*this);
}
void Rigidbody::onDestroy() {
  onDisable();
}

namespace {
// Looks the system up without creating one, unlike PhysicsSystem::of(). Null while the body has no
// handle, so callers need just this one check.
PhysicsWorld* worldOf(const Rigidbody& b) {
  auto* p = Engine::current() ? Engine::current()->service<PhysicsSystem>() : nullptr;
  return p && b.handle() ? &p->world() : nullptr;
}
}  // namespace

void Rigidbody::setKinematic(bool on) {
  // Set before the refresh, which reads the field. An unregistered body keeps the value for
  // registerBody() to pick up.
  isKinematic = on;
  if (auto* p = Engine::current() ? Engine::current()->service<PhysicsSystem>() : nullptr)
    p->refreshKinematic(*this);
}
void Rigidbody::setFreezeRotation(bool on) {
  freezeRotation = on;
  if (auto* p = Engine::current() ? Engine::current()->service<PhysicsSystem>() : nullptr)
    p->refreshKinematic(*this);
}
glm::vec3 Rigidbody::velocity() const {
  auto* w = worldOf(*this);
  return w ? w->getLinearVelocity(handle_) : glm::vec3(0);
}
void Rigidbody::setVelocity(const glm::vec3& v) {
  if (auto* w = worldOf(*this)) w->setLinearVelocity(handle_, v);
}
glm::vec3 Rigidbody::angularVelocity() const {
  auto* w = worldOf(*this);
  return w ? w->getAngularVelocity(handle_) : glm::vec3(0);
}
void Rigidbody::setAngularVelocity(const glm::vec3& v) {
  if (auto* w = worldOf(*this)) w->setAngularVelocity(handle_, v);
}
void Rigidbody::addForce(const glm::vec3& f) {
  if (auto* w = worldOf(*this)) w->applyCentralForce(handle_, f);
}
void Rigidbody::addImpulse(const glm::vec3& i) {
  if (auto* w = worldOf(*this)) w->applyCentralImpulse(handle_, i);
}
void Rigidbody::teleport(const glm::vec3& position, const glm::quat& rotation) {
  transform().setPosition(position);
  transform().setRotation(rotation);
  if (auto* w = worldOf(*this)) {
    w->setPose(handle_, {position, rotation});
    w->setLinearVelocity(handle_, glm::vec3(0));
    w->setAngularVelocity(handle_, glm::vec3(0));
  }
  // Without this the next syncBeforeStep() would see a pose that differs from the last synced one
  // and take it for a move by hand. The values are read back from the transform because that
  // comparison is exact.
  syncedPos_ = transform().position();
  syncedRot_ = transform().rotation();
}

}  // namespace tc

using namespace tc;
// The inherited Collider fields are named again in each shape's own list; MeshCollider's list
// leaves out `center`.
TC_REGISTER_COMPONENT(BoxCollider, {
  c.field("isTrigger", &BoxCollider::isTrigger)
      .field("center", &BoxCollider::center)
      .field("isStatic", &BoxCollider::isStatic)
      .field("size", &BoxCollider::size);
})
TC_REGISTER_COMPONENT(SphereCollider, {
  c.field("isTrigger", &SphereCollider::isTrigger)
      .field("center", &SphereCollider::center)
      .field("isStatic", &SphereCollider::isStatic)
      .field("radius", &SphereCollider::radius);
})
TC_REGISTER_COMPONENT(CapsuleCollider, {
  c.field("isTrigger", &CapsuleCollider::isTrigger)
      .field("center", &CapsuleCollider::center)
      .field("isStatic", &CapsuleCollider::isStatic)
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height);
})
TC_REGISTER_COMPONENT(MeshCollider, {
  c.field("isTrigger", &MeshCollider::isTrigger)
      .field("isStatic", &MeshCollider::isStatic)
      .field("vertices", &MeshCollider::vertices);
})
TC_REGISTER_COMPONENT(Rigidbody, {
  c.field("mass", &Rigidbody::mass)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("freezeRotation", &Rigidbody::freezeRotation)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("friction", &Rigidbody::friction);
})
