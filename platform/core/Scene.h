#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/GameObject.h"

namespace tc {

/// A loaded scene: its root objects in order and its named materials.
class Scene {
 public:
  explicit Scene(std::string name, int buildIndex = -1) : name_(std::move(name)), buildIndex_(buildIndex) {}
  ~Scene();

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }

  GameObject& createObject(const std::string& name, GameObject* parent = nullptr);
  GameObject& addRoot(std::unique_ptr<GameObject> root);
  std::unique_ptr<GameObject> detachRoot(GameObject* root);
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

  /// Visits every object in hierarchy order (parents before children, children in order).
  template <class F>
  void forEach(F&& f, bool includeInactive = true) const;

  /// First object with that name / tag that is active in the hierarchy, in hierarchy order.
  GameObject* find(std::string_view name) const;
  GameObject* findWithTag(std::string_view tag) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const;

  std::map<std::string, MaterialPtr, std::less<>>& materials() { return materials_; }
  /// True once the engine runs the scene (active or kept): only then do new objects wake.
  bool live() const { return live_; }
  void setLive(bool on) { live_ = on; }

 private:
  std::string name_;
  int buildIndex_;
  bool live_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::map<std::string, MaterialPtr, std::less<>> materials_;
};

namespace detail {
template <class F>
bool visit(GameObject& o, F& f, bool includeInactive) {
  if (o.isDestroyed()) return true;
  if (!includeInactive && !o.activeSelf()) return true;
  if constexpr (std::is_same_v<decltype(f(o)), bool>) {
    if (!f(o)) return false;
  } else {
    f(o);
  }
  for (size_t i = 0; i < o.childCount(); ++i)
    if (!visit(*o.child(i), f, includeInactive)) return false;
  return true;
}
}  // namespace detail

template <class F>
void Scene::forEach(F&& f, bool includeInactive) const {
  for (size_t i = 0; i < roots_.size(); ++i)
    if (!detail::visit(*roots_[i], f, includeInactive)) return;
}

template <class T>
T* Scene::findObjectOfType(bool includeInactive) const {
  T* found = nullptr;
  forEach(
      [&](GameObject& o) {
        if (T* t = o.getComponent<T>(); t && (includeInactive || t->enabled())) {
          found = t;
          return false;
        }
        return true;
      },
      includeInactive);
  return found;
}

}  // namespace tc
