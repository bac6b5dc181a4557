/*
 * Keeps the object tree and turns active-flag and parent changes into awake, enable and disable
 * callbacks. Each such change calls Engine::structureChanged(), which outdates the answers cached
 * by activeInHierarchy(). In a live scene setActive() and addChild() then hand the state from
 * before the change to propagateActive(), which acts only where the new state differs.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"

namespace tc {

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}
GameObject::~GameObject() {
  ObjectIds::release(id_);
}

bool GameObject::activeInHierarchy() const {
  const uint64_t version = Engine::structureVersion();
  if (activeCheckedAt_ == version) return activeCached_;
  bool active = true;
  for (const GameObject* o = this; o && active; o = o->parent_) active = o->activeSelf_;
  activeCheckedAt_ = version;
  activeCached_ = active;
  return active;
}

void GameObject::setActive(bool value) {
  if (activeSelf_ == value) return;
  // Taken before the flag flips, since propagateActive() needs the old state to tell whether
  // anything changed.
  bool was = activeInHierarchy();
  activeSelf_ = value;
  Engine::structureChanged();
  Trace::active(name_, value);
  if (scene_ && scene_->live()) propagateActive(was);
}

void GameObject::setParentRaw(GameObject* p) {
  parent_ = p;
  Engine::structureChanged();
}

void GameObject::setActiveSilently(bool v) {
  activeSelf_ = v;
  Engine::structureChanged();
}

void GameObject::propagateActive(bool wasActive) {
  if (destroyed_) return;
  bool now = activeInHierarchy();
  if (now == wasActive) return;
  if (now) {
    // Walks by index because a callback may call addComponent(), and a growing vector would
    // invalidate iterators.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->isDestroyed()) continue;
      c->runAwake();
      if (c->enabled()) c->runEnable();
    }
  } else {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->isDestroyed()) continue;
      c->stopAllSequences();
      if (c->isEnabledCallbackDone()) c->runDisable();
    }
  }
  // Children whose own flag is on follow their parent.
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->activeSelf_) children_[i]->propagateActive(wasActive);
}

GameObject* GameObject::findChild(std::string_view n) const {
  for (auto& c : children_)
    if (c->name() == n) return c.get();
  return nullptr;
}

GameObject& GameObject::addChild(std::unique_ptr<GameObject> child) {
  // A child without a scene counts as inactive, so joining a live scene under active parents wakes
  // it.
  bool was = child->scene_ ? child->activeInHierarchy() : false;
  child->parent_ = this;
  // Must follow the parent change: the check above may have just cached an answer that ignores the
  // new parent.
  Engine::structureChanged();
  child->setScene(scene_);
  children_.push_back(std::move(child));
  GameObject& c = *children_.back();
  if (scene_ && scene_->live()) c.propagateActive(was);
  return c;
}

std::unique_ptr<GameObject> GameObject::detachChild(GameObject* c) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == c) {
      // Ownership is taken out first, as erasing the slot would otherwise delete the object.
      auto out = std::move(*it);
      children_.erase(it);
      out->parent_ = nullptr;
      Engine::structureChanged();
      return out;
    }
  }
  return nullptr;
}

Component& GameObject::addComponent(std::unique_ptr<Component> c) {
  Engine::structureChanged();
  c->attach(this);
  components_.push_back(std::move(c));
  Component& ref = *components_.back();
  // Components added to a live, active object wake at once, as if the object had just loaded.
  if (scene_ && scene_->live() && activeInHierarchy()) {
    ref.runAwake();
    if (ref.enabled()) ref.runEnable();
  }
  return ref;
}

void GameObject::setScene(Scene* s) {
  scene_ = s;
  for (auto& c : children_) c->setScene(s);
}

void GameObject::markDestroyed() {
  destroyed_ = true;
  // The destructor releases the same id again; by then it is dead, so a new holder of the slot is
  // unaffected.
  ObjectIds::release(id_);
  for (auto& c : components_) c->markDestroyed();
  for (auto& ch : children_) ch->markDestroyed();
}

}  // namespace tc
