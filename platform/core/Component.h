#pragma once
#include <string>
#include <string_view>

#include "platform/core/ObjectId.h"
#include "platform/core/Sequence.h"
#include "platform/core/Value.h"

namespace tc {

class GameObject;
class Transform;
class Collider;
struct ClassInfo;

/// Base of every behaviour. The engine calls, per frame: fixedUpdate (per fixed step, then
/// trigger events), update, then due delayed calls and sequences, then lateUpdate.
/// `awake` runs once when the object is first active, `start` before the first update.
class Component {
 public:
  Component() = default;
  virtual ~Component() { ObjectIds::release(id_); }
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The base versions do nothing and say so: the engine then leaves the component out of that
  // pass (see idlePasses()), so the many components without one cost no call per frame.
  virtual void update() { learnIdle(kIdleUpdate); }
  virtual void lateUpdate() { learnIdle(kIdleLateUpdate); }
  virtual void fixedUpdate() { learnIdle(kIdleFixedUpdate); }
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onCollisionEnter(Collider&) {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onApplicationQuit() {}

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  const std::string& name() const;
  bool compareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool isDestroyed() const { return destroyed_; }
  bool started() const { return started_; }
  static constexpr uint8_t kIdleUpdate = 1, kIdleLateUpdate = 2, kIdleFixedUpdate = 4;
  /// The passes (kIdle* bits) this component was found to do nothing in.
  uint8_t idlePasses() const { return idle_; }
  /// Moves on each time a component is found idle in a pass, so the engine's lists follow.
  static uint64_t idleVersion() { return idleVersion_; }
  /// This component's id; it stops being alive when the engine destroys the component.
  ObjectId id() const { return id_; }

  /// Registered class of this component (name, fields, operations); null for unregistered ones.
  const ClassInfo* classInfo() const;
  std::string className() const;

  /// Schedules the named operation of this component after `seconds` of scaled game time.
  void invoke(std::string_view operation, double seconds);
  void cancelInvoke();
  /// Calls a registered operation of this component by name; false when it does not exist.
  bool callOperation(std::string_view operation, const Value& arg = {});

  /// Runs a resumable sequence owned by this component: it runs at once up to its first wait,
  /// then resumes in the frame loop. It ends with the component or when the object deactivates.
  void startSequence(Sequence seq);
  void stopAllSequences();

  // Engine internals.
  void attach(GameObject* owner) { owner_ = owner; }
  void runAwake();
  void runEnable();
  void runDisable();
  void runStart();
  bool awoken() const { return awoken_; }
  bool isEnabledCallbackDone() const { return enabledCalled_; }
  void markDestroyed() {
    destroyed_ = true;
    ObjectIds::release(id_);
  }
  /// Sets the flag while building, before the object is in a scene.
  void setEnabledSilently(bool on) { enabled_ = on; }

 private:
  ObjectId id_ = ObjectIds::acquire();
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  uint8_t idle_ = 0;
  static inline uint64_t idleVersion_ = 0;
  void learnIdle(uint8_t pass) {
    if (idle_ & pass) return;
    idle_ |= pass;
    ++idleVersion_;
  }
  bool startQueued_ = false;
  bool enabledCalled_ = false;
  bool destroyed_ = false;
  mutable const ClassInfo* info_ = nullptr;
  mutable bool infoLooked_ = false;
};

}  // namespace tc
