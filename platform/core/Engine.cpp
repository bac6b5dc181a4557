/*
 * Owns the active scene and a persistent one, and runs each frame in a fixed order: hooks, starts,
 * fixed steps, updates, delayed calls and sequences, late updates, then the end of the frame.
 * loadScene, loadSceneAsync and destroy only record a request, which endFrame carries out once the
 * component passes are over, so those passes do not lose objects under their feet. Scene teardown
 * and single destroys both go through endLife, which runs the final callbacks and clears the
 * queues before any memory is freed.
 */
#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"

namespace tc {

// Set by the constructor and again by each runFrame, so with several engines it names the one
// constructed or run last.
Engine* Engine::current_ = nullptr;

namespace {
// Slack in seconds for the fixed-step test: summed frame times can land a hair below a whole step,
// which would otherwise slip to the next frame.
constexpr double kEps = 1e-9;
}

// The loader reads config_, not the moved-from parameter, so config_ must be declared before
// loader_ in the class.
Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      loader_(std::make_unique<SceneLoader>(config_.contentDir)),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {
  persistent_->setLive(true);
  current_ = this;
  Time::reset();
  sceneList_ = loader_->readSceneList();
}

Engine::~Engine() {
  // The active scene goes first, while the persistent objects its onDestroy callbacks may look up
  // still exist.
  if (active_) teardownScene(active_);
  teardownScene(persistent_);
  scheduler_.destroySequences();
  // Services go after the scenes whose components used them, newest first.
  while (!owned_.empty()) owned_.pop_back();
  if (current_ == this) current_ = nullptr;
}

// Scenes -----------------------------------------------------------------------------------

Scene& Engine::loadSceneNow(const std::string& name) {
  auto it = std::find(sceneList_.begin(), sceneList_.end(), name);
  // A scene outside the list is still built, with index -1.
  int index = it == sceneList_.end() ? -1 : static_cast<int>(it - sceneList_.begin());
  // Building comes before activation, so if it throws, the current scene has not been touched.
  std::unique_ptr<Scene> s = loader_->build(name, index);
  activate(std::move(s));
  return *active_;
}

Scene& Engine::activateScene(std::unique_ptr<Scene> scene) {
  activate(std::move(scene));
  return *active_;
}

// Takes effect in applySceneChange; a later request in the same frame replaces this one. An empty
// name counts as no request.
void Engine::loadScene(const std::string& name) {
  pendingScene_ = name;
}

void Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneList_.size())) {
    Log::error("Scene with build index " + std::to_string(buildIndex) + " is not in the scene list");
    return;
  }
  pendingScene_ = sceneList_[buildIndex];
}

// Only the latest request is kept. The caller shares the handle and can hold back the switch
// through allowSceneActivation.
std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(const std::string& name) {
  auto h = std::make_shared<AsyncLoad>();
  h->name_ = name;
  pendingAsync_ = h;
  return h;
}

void Engine::dontDestroyOnLoad(GameObject& o) {
  // Ownership moves by whole root, so calling this on a child keeps its entire tree. Objects
  // already kept, or in no scene, are left as they are.
  GameObject* root = &o;
  while (root->parent()) root = root->parent();
  if (root->scene() == persistent_.get()) return;
  Scene* from = root->scene();
  if (!from) return;
  std::unique_ptr<GameObject> owned = from->detachRoot(root);
  if (owned) persistent_->addRoot(std::move(owned));
}

// The active scene wins when both scenes hold the name.
GameObject* Engine::find(std::string_view name) const {
  if (active_)
    if (GameObject* o = active_->find(name)) return o;
  return persistent_->find(name);
}

GameObject* Engine::findWithTag(std::string_view tag) const {
  if (active_)
    if (GameObject* o = active_->findWithTag(tag)) return o;
  return persistent_->findWithTag(tag);
}

// Disabled and destroyed components do not count, and the persistent scene is searched only when
// the active one has no match.
Component* Engine::findComponentByClass(std::string_view className) const {
  Component* found = nullptr;
  auto visit = [&](GameObject& o) {
    for (auto& c : o.components()) {
      if (!c->isDestroyed() && c->enabled() && c->className() == className) {
        found = c.get();
        return false;
      }
    }
    return true;
  };
  if (active_) active_->forEach(visit, false);
  if (!found) persistent_->forEach(visit, false);
  return found;
}

void Engine::activate(std::unique_ptr<Scene> scene) {
  structureChanged();
  // The old scene's onDisable and onDestroy callbacks finish before anything in the new scene
  // wakes.
  if (active_) teardownScene(active_);
  active_ = std::move(scene);
  active_->setLive(true);
  if (Trace::enabled()) {
    nlohmann::ordered_json fields = {{"name", active_->name()}};
    if (sceneTraceFields) sceneTraceFields(fields);
    Trace::emit("scene", std::move(fields));
  }
  // Wake in hierarchy order: every component of an object, then its children. The order is
  // taken first: waking may move roots to the kept objects (dontDestroyOnLoad).
  std::vector<GameObject*> order;
  active_->forEach([&](GameObject& o) { order.push_back(&o); }, false);
  for (GameObject* o : order) {
    // Tested at each object's turn, since an earlier awake may have deactivated or destroyed it.
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    // The index and freshly read size allow callbacks to add components, which could invalidate
    // iterators.
    for (size_t i = 0; i < o->components().size(); ++i) {
      Component* c = o->components()[i].get();
      if (c->isDestroyed()) continue;
      c->runAwake();
      // Tested after runAwake, because awake may disable the component or deactivate its object.
      if (c->enabled() && o->activeInHierarchy()) c->runEnable();
    }
  }
  if (onSceneActivated) onSceneActivated(*active_);
}

void Engine::teardownScene(std::unique_ptr<Scene>& scene) {
  if (!scene) return;
  std::vector<Component*> all;
  scene->forEach([&](GameObject& o) {
    for (auto& c : o.components()) all.push_back(c.get());
  });
  endLife(all, [&] {
    for (auto& r : scene->roots()) r->markDestroyed();
  });
  scene.reset();
}

// Every component is disabled before the first onDestroy runs. onDisable goes only to components
// whose enable callback ran, and onDestroy only to awoken ones. markDead must come before the
// queues are purged: the purge finds entries by isDestroyed, and any left behind would dangle once
// the caller frees the objects.
void Engine::endLife(const std::vector<Component*>& components, const std::function<void()>& markDead) {
  structureChanged();
  for (Component* c : components)
    if (!c->isDestroyed() && c->isEnabledCallbackDone()) c->runDisable();
  for (Component* c : components) {
    if (c->isDestroyed()) continue;
    if (c->awoken()) c->onDestroy();
    scheduler_.forget(*c);
  }
  markDead();
  std::erase_if(pendingStarts_, [](Component* c) { return c->isDestroyed(); });
  std::erase_if(pendingDestroy_, [](GameObject* o) { return o->isDestroyed(); });
  std::erase_if(pendingComponentDestroy_, [](Component* c) { return c->isDestroyed(); });
}

void Engine::applySceneChange() {
  if (pendingAsync_) {
    auto h = pendingAsync_;
    // An async load takes at least two calls: one builds the scene and sets progress to 0.9, a
    // later one activates it if allowed.
    if (!h->built_) {
      try {
        auto it = std::find(sceneList_.begin(), sceneList_.end(), h->name_);
        int idx = it == sceneList_.end() ? -1 : static_cast<int>(it - sceneList_.begin());
        h->built_ = loader_->build(h->name_, idx);
        h->progress_ = 0.9f;
      } catch (const std::exception& e) {
        // Dropped before reporting, so a failed load is not tried again every frame.
        pendingAsync_.reset();
        if (onLoadError) return onLoadError(e);
        throw;
      }
    } else if (h->allowSceneActivation) {
      // Cleared before activation, so a load requested while the new scene wakes is not lost.
      pendingAsync_.reset();
      h->progress_ = 1.0f;
      activate(std::move(h->built_));
      h->done_ = true;
    }
  }
  if (pendingScene_.empty()) return;
  // Emptied before loading for the same reason. The explicit clear is needed because a moved-from
  // string has no guaranteed content.
  std::string name = std::move(pendingScene_);
  pendingScene_.clear();
  try {
    loadSceneNow(name);
  } catch (const std::exception& e) {
    if (onLoadError) return onLoadError(e);
    throw;
  }
}

// Objects ------------------------------------------------------------------------------------

void Engine::destroy(GameObject& o) {
  if (o.isDestroyed()) return;
  if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), &o) == pendingDestroy_.end())
    pendingDestroy_.push_back(&o);
}

void Engine::destroy(Component& c) {
  if (c.isDestroyed()) return;
  pendingComponentDestroy_.push_back(&c);
}

void Engine::destroyAfter(GameObject& o, double seconds, Component& owner) {
  GameObject* target = &o;
  scheduler_.schedule(
      owner, [this, target] { destroy(*target); }, seconds);
}

void Engine::queueStart(Component& c) {
  pendingStarts_.push_back(&c);
}

void Engine::destroyNow(GameObject& o) {
  if (o.isDestroyed()) return;
  std::vector<Component*> all;
  std::function<void(GameObject&)> collect = [&](GameObject& g) {
    for (auto& c : g.components()) all.push_back(c.get());
    for (auto& ch : g.children()) collect(*ch);
  };
  collect(o);
  // Callbacks run while the object is still attached, so they see the hierarchy intact; detaching
  // follows. An object with neither parent nor scene is only marked, not freed.
  endLife(all, [&] { o.markDestroyed(); });
  std::unique_ptr<GameObject> owned;
  if (o.parent())
    owned = o.parent()->detachChild(&o);
  else if (o.scene())
    owned = o.scene()->detachRoot(&o);
  // `owned` is released here, deleting the object and its children.
}

void Engine::applyDestroys() {
  // Both loops test the queue again each time, so objects or components queued by callbacks of
  // their own loop go in the same frame.
  while (!pendingComponentDestroy_.empty()) {
    Component* c = pendingComponentDestroy_.back();
    pendingComponentDestroy_.pop_back();
    if (c->isDestroyed()) continue;
    // The component is only marked here; it stays in its object's list, which is why walks over
    // components test isDestroyed.
    endLife({c}, [c] { c->markDestroyed(); });
  }
  while (!pendingDestroy_.empty()) {
    GameObject* o = pendingDestroy_.front();
    // Removed before destroyNow, which edits this queue through endLife and frees the object.
    pendingDestroy_.erase(pendingDestroy_.begin());
    destroyNow(*o);
  }
}

// Time ---------------------------------------------------------------------------------------

const std::vector<Component*>& Engine::componentsFor(uint8_t idleBit) {
  PassList& list = passLists_[idleBit == Component::kIdleFixedUpdate ? 0
                              : idleBit == Component::kIdleUpdate    ? 1
                                                                     : 2];
  // The cached list is reused until the structure or idle version moves. Object activity is not
  // part of the filter, so callers test isActiveAndEnabled before each call.
  if (list.structure == structureVersion_ && list.idle == Component::idleVersion()) return list.components;
  list.structure = structureVersion_;
  list.idle = Component::idleVersion();
  list.components.clear();
  auto visit = [&](GameObject& o) {
    for (auto& c : o.components())
      if (c->started() && c->enabled() && !c->isDestroyed() && !(c->idlePasses() & idleBit))
        list.components.push_back(c.get());
  };
  if (active_) active_->forEach(visit, false);
  persistent_->forEach(visit, false);
  return list.components;
}

void Engine::runPendingStarts() {
  // Walks by index because a start may queue more starts; those run in this same pass.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) pendingStarts_[i]->runStart();
  pendingStarts_.clear();
}

void Engine::runFrame(double dt) {
  current_ = this;
  // Asked once per frame, so the whole frame agrees on it. A held frame skips starts, steps and
  // updates but still renders and applies destroys and scene changes.
  held_ = holdWorld && holdWorld();
  Time::beginFrame(frame_, dt, held_);
  runHooks(FramePhase::FrameStart);
  posts_.drain();
  runHooks(FramePhase::Input);
  if (held_) {
    endFrame();
    return;
  }
  runPendingStarts();

  // Time short of a full step carries over: with a step of 0.02 s, a 0.05 s frame would run two
  // steps and keep 0.01 s.
  fixedAccumulator_ += Time::deltaTime();
  while (fixedAccumulator_ + kEps >= Time::kFixedDeltaTime) {
    fixedAccumulator_ -= Time::kFixedDeltaTime;
    Time::setInFixedStep(true);
    for (Component* c : componentsFor(Component::kIdleFixedUpdate))
      if (c->isActiveAndEnabled()) c->fixedUpdate();
    runHooks(FramePhase::FixedStep);
    Time::setInFixedStep(false);
  }

  // Fixed steps may have queued new components, which need their start before the first update.
  runPendingStarts();
  for (Component* c : componentsFor(Component::kIdleUpdate))
    if (c->isActiveAndEnabled()) c->update();

  scheduler_.runDelayed();
  scheduler_.runSequences();

  for (Component* c : componentsFor(Component::kIdleLateUpdate))
    if (c->isActiveAndEnabled()) c->lateUpdate();
  endFrame();
}

void Engine::endFrame() {
  runHooks(FramePhase::Render);
  // Runs after Render, so objects destroyed this frame are drawn once more, and before the scene
  // change, while the old scene still exists.
  applyDestroys();
  applySceneChange();
  runHooks(FramePhase::EndFrame);
  ++frame_;
}

void Engine::quit() {
  if (quitting_) return;
  // Set before the hooks, so a quit called from one of them returns at once.
  quitting_ = true;
  Trace::emit("quit");
  runHooks(FramePhase::Quitting);
  // Collected before any callback runs, so callbacks that change the hierarchy cannot disturb the
  // walk. Scenes are not torn down here; the destructor does that.
  std::vector<Component*> all;
  auto visit = [&](GameObject& o) {
    for (auto& c : o.components())
      if (!c->isDestroyed() && c->awoken()) all.push_back(c.get());
  };
  if (active_) active_->forEach(visit);
  persistent_->forEach(visit);
  for (Component* c : all) c->onApplicationQuit();
}

}  // namespace tc
