/*
 * Owns the root objects and searches the tree below them. Both searches walk with forEach() and
 * skip inactive objects along with everything beneath them.
 */
#include "platform/core/Scene.h"

#include "platform/core/Engine.h"

namespace tc {

Scene::~Scene() = default;

GameObject& Scene::createObject(const std::string& name, GameObject* parent) {
  auto o = std::make_unique<GameObject>(name);
  if (parent) return parent->addChild(std::move(o));
  return addRoot(std::move(o));
}

GameObject& Scene::addRoot(std::unique_ptr<GameObject> root) {
  // Unlike GameObject::addChild(), this runs no awake or enable callbacks, even in a live scene.
  Engine::structureChanged();
  root->setParentRaw(nullptr);
  root->setScene(this);
  roots_.push_back(std::move(root));
  return *roots_.back();
}

std::unique_ptr<GameObject> Scene::detachRoot(GameObject* root) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it) {
    if (it->get() == root) {
      // Moved out before the erase, which would otherwise delete the object. Its scene pointer is
      // left as it was.
      auto out = std::move(*it);
      roots_.erase(it);
      return out;
    }
  }
  return nullptr;
}

GameObject* Scene::find(std::string_view name) const {
  GameObject* found = nullptr;
  forEach(
      [&](GameObject& o) {
        if (o.name() == name) {
          found = &o;
          // Returning false ends the whole walk, so the first match wins.
          return false;
        }
        return true;
      },
      false);
  return found;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  forEach(
      [&](GameObject& o) {
        if (o.tag() == tag) {
          found = &o;
          return false;
        }
        return true;
      },
      false);
  return found;
}

}  // namespace tc
