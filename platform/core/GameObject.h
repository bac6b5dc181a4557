#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ObjectId.h"
#include "platform/core/Transform.h"

namespace tc {

class Component;
class Scene;

/// A scene object: name, tag, own active flag, parent and ordered children, a transform and
/// components. Objects are owned by their parent (or their scene for roots). Destroying is
/// deferred to the end of the frame.
class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  /// Changes the own active flag (traced); enables or disables components whose
  /// active-in-hierarchy state changes, awaking them the first time.
  void setActive(bool value);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const { return parent_; }
  Scene* scene() const { return scene_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  GameObject* findChild(std::string_view name) const;
  /// Adopts `child` as the last child. The child keeps its local transform.
  GameObject& addChild(std::unique_ptr<GameObject> child);
  bool isDestroyed() const { return destroyed_; }
  /// This object's id; it stops being alive when the engine destroys the object.
  ObjectId id() const { return id_; }

  template <class T, class... Args>
  T& addComponent(Args&&... args);
  Component& addComponent(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* getComponent() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = true) const;
  template <class T>
  T* getComponentInParent() const;
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const;

  // Engine internals.
  void setScene(Scene* s);
  void markDestroyed();
  std::unique_ptr<GameObject> detachChild(GameObject* c);
  void propagateActive(bool wasActive);
  void setParentRaw(GameObject* p);
  /// Sets the flag while building, before the object is in a scene: no trace, no callbacks.
  void setActiveSilently(bool v);

 private:
  ObjectId id_ = ObjectIds::acquire();
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool destroyed_ = false;
  GameObject* parent_ = nullptr;
  /// activeInHierarchy() is asked many times a frame and walks the parents: its answer is kept
  /// while the engine's structure version stays (every active flag or parent change moves it).
  mutable uint64_t activeCheckedAt_ = 0;
  mutable bool activeCached_ = false;
  Scene* scene_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace tc

#include "platform/core/Component.h"

namespace tc {

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *c;
  addComponent(std::unique_ptr<Component>(std::move(c)));
  return ref;
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (!c->isDestroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = getComponent<T>()) return t;
  for (auto& ch : children_)
    if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent())
    if (T* t = o->getComponent<T>()) return t;
  return nullptr;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (auto& c : components_)
    if (!c->isDestroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (auto& ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
}

}  // namespace tc
