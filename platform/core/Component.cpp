/*
 * Runs a component's life-cycle callbacks behind flags that stop a transition from running twice,
 * and passes delayed calls and sequences to the current engine's scheduler. Enabling runs awake,
 * then onEnable, and queues the component with the engine, which later calls runStart. With no
 * current engine, the scheduling calls do nothing.
 */
#include "platform/core/Component.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace tc {

Transform& Component::transform() const {
  return owner_->transform();
}
const std::string& Component::name() const {
  return owner_->name();
}
bool Component::compareTag(std::string_view tag) const {
  return owner_->compareTag(tag);
}

bool Component::isActiveAndEnabled() const {
  return !destroyed_ && enabled_ && owner_ && owner_->activeInHierarchy() && !owner_->isDestroyed();
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  Engine::structureChanged();
  // Outside a live scene or an active hierarchy just the flag changes; Engine::activate runs the
  // callbacks of enabled components when their scene goes live.
  if (!owner_ || !owner_->scene() || !owner_->scene()->live() || !owner_->activeInHierarchy()) return;
  if (on) {
    runAwake();
    runEnable();
  } else if (enabledCalled_) {
    runDisable();
  }
}

const ClassInfo* Component::classInfo() const {
  // A separate flag lets a failed lookup be cached as well. typeid sees the dynamic type, so a
  // first call from a base constructor would cache the wrong class.
  if (!infoLooked_) {
    info_ = ClassRegistry::find(typeid(*this));
    infoLooked_ = true;
  }
  return info_;
}

std::string Component::className() const {
  const ClassInfo* i = classInfo();
  return i ? i->name : std::string("?");
}

void Component::invoke(std::string_view operation, double seconds) {
  if (Engine* e = Engine::current()) e->scheduler().schedule(*this, std::string(operation), seconds);
}

void Component::cancelInvoke() {
  if (Engine* e = Engine::current()) e->scheduler().cancelScheduled(*this);
}

bool Component::callOperation(std::string_view operation, const Value& arg) {
  const ClassInfo* i = classInfo();
  const OpInfo* op = i ? i->op(operation) : nullptr;
  if (!op) return false;
  Value v;
  // An argument that cannot be coerced also yields false, and the operation does not run.
  if (!coerceValue(arg, op->arg, v, nullptr)) return false;
  op->call(*this, v);
  return true;
}

void Component::startSequence(Sequence seq) {
  if (Engine* e = Engine::current()) e->scheduler().startSequence(*this, std::move(seq));
}

void Component::stopAllSequences() {
  if (Engine* e = Engine::current()) e->scheduler().stopSequences(*this);
}

void Component::runAwake() {
  if (awoken_ || destroyed_) return;
  // Set before the callback, so that awake() enabling its own component does not run it again.
  awoken_ = true;
  awake();
}

void Component::runEnable() {
  if (destroyed_ || enabledCalled_) return;
  enabledCalled_ = true;
  // Disabling and enabling again before the start does not queue it twice.
  if (!started_ && !startQueued_) {
    startQueued_ = true;
    if (Engine* e = Engine::current()) e->queueStart(*this);
  }
  onEnable();
}

void Component::runDisable() {
  if (!enabledCalled_) return;
  enabledCalled_ = false;
  onDisable();
}

void Component::runStart() {
  startQueued_ = false;
  if (started_ || destroyed_) return;
  if (!isActiveAndEnabled()) return;  // queued again on the next enable
  started_ = true;
  // The engine's per-frame list holds only started components, so it must be rebuilt now.
  Engine::structureChanged();
  start();
}

}  // namespace tc
