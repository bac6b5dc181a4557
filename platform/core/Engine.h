#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/Sequence.h"

namespace tc {

class SceneLoader;

/// Handle of an asynchronous scene load.
class AsyncLoad {
 public:
  bool allowSceneActivation = false;
  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class Engine;
  std::string name_;
  bool done_ = false;
  float progress_ = 0;
  std::unique_ptr<Scene> built_;
};

struct EngineConfig {
  std::string contentDir;  ///< folder holding scenes/, prefabs/, levels/, config/
};

/// The frame loop, the scenes and the engine's scheduling. One engine is current at a time.
/// Per frame: pending starts, fixed steps (fixedUpdate, physics, trigger events), update,
/// delayed calls and sequences due, lateUpdate, render hooks; then deferred destroys and the
/// scene change requested during the frame.
class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* current() { return current_; }
  /// Something changed which components run each frame (activation, enabling, starts,
  /// new or destroyed objects): the next phase rebuilds its list.
  static void structureChanged() { ++structureVersion_; }
  /// Moves on with every structureChanged(): a cache of what the hierarchy holds is good while
  /// this stays the same.
  static uint64_t structureVersion() { return structureVersion_; }
  const EngineConfig& config() const { return config_; }

  // Scenes ---------------------------------------------------------------------------------
  /// Scene names by build position; position 0 opens at launch. Read from scenes/list.json.
  const std::vector<std::string>& sceneList() const { return sceneList_; }
  void setSceneList(std::vector<std::string> names) { sceneList_ = std::move(names); }
  /// Builds and activates a scene right away (start-up and tests). Throws ContentError.
  Scene& loadSceneNow(const std::string& name);
  /// Activates a scene built elsewhere (tests build scenes in code).
  Scene& activateScene(std::unique_ptr<Scene> scene);
  /// Replaces the active scene at the end of the frame.
  void loadScene(const std::string& name);
  void loadScene(int buildIndex);
  std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name);
  Scene* activeScene() const { return active_.get(); }
  Scene& persistentScene() { return *persistent_; }
  /// The object's root moves to the scene that survives scene changes.
  void dontDestroyOnLoad(GameObject& o);
  SceneLoader& loader() { return *loader_; }
  /// Game time carried towards the next fixed step, seconds. Saved with a run and restored to
  /// re-run it with its fixed steps falling in the same frames.
  double fixedAccumulator() const { return fixedAccumulator_; }
  void setFixedAccumulator(double seconds) { fixedAccumulator_ = seconds; }
  /// Called after a scene became active and its objects woke (the app traces from here too).
  std::function<void(Scene&)> onSceneActivated;
  /// Adds fields to the `scene` trace line (the game adds its level and rider).
  std::function<void(nlohmann::ordered_json&)> sceneTraceFields;
  /// Called before the scene object is built; the hook may throw. Bad content in a deferred
  /// load goes here; by default it is rethrown out of runFrame.
  std::function<void(const std::exception&)> onLoadError;

  /// First active object by name / tag, in the active scene, then in the kept objects.
  GameObject* find(std::string_view name) const;
  GameObject* findWithTag(std::string_view tag) const;
  template <class T>
  T* findObjectOfType() const {
    if (active_)
      if (T* t = active_->findObjectOfType<T>()) return t;
    return persistent_->findObjectOfType<T>();
  }
  /// First active, enabled component whose registered class is `className`.
  Component* findComponentByClass(std::string_view className) const;

  // Objects ---------------------------------------------------------------------------------
  void destroy(GameObject& o);
  void destroy(Component& c);
  /// Destroys `o` after `seconds` of game time unless `owner` ends first.
  void destroyAfter(GameObject& o, double seconds, Component& owner);
  /// Engine internals: queue a component's start before its first update.
  void queueStart(Component& c);

  // Time --------------------------------------------------------------------------------------
  void runFrame(double dt);
  int64_t frame() const { return frame_; }
  void schedule(Component& owner, std::string op, double seconds);
  void schedule(Component& owner, std::function<void()> fn, double seconds);
  void cancelScheduled(Component& owner);
  size_t scheduledCount() const { return delayed_.size(); }
  void startSequence(Component& owner, Sequence seq);
  void stopSequences(Component& owner);

  // Application -----------------------------------------------------------------------------
  /// Starts quitting: quitting notifications, onApplicationQuit of every component, then stop.
  void quit();
  bool quitRequested() const { return quitting_; }
  std::vector<std::function<void()>>& quittingHooks() { return quittingHooks_; }
  /// Hooks of the frame loop, run in registration order.
  std::vector<std::function<void()>>& preFrameHooks() { return preFrame_; }
  std::vector<std::function<void()>>& fixedStepHooks() { return fixedStep_; }
  std::vector<std::function<void()>>& lateFrameHooks() { return lateFrame_; }
  std::vector<std::function<void()>>& endFrameHooks() { return endFrame_; }

  /// Engine-wide services (settings store, physics, input...), looked up by type.
  template <class T>
  void setService(T* s) {
    services_[typeid(T)] = s;
  }
  /// A service the engine owns (created on first use by its module, destroyed after the scenes).
  template <class T>
  T& ownService(std::unique_ptr<T> s) {
    T* raw = s.get();
    owned_.push_back(std::shared_ptr<void>(s.release(), [](void* p) { delete static_cast<T*>(p); }));
    setService(raw);
    return *raw;
  }
  template <class T>
  T* service() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  struct Delayed {
    double due;
    uint64_t seq;
    Component* owner;
    std::string op;
    std::function<void()> fn;
  };
  struct RunningSequence {
    Component* owner;
    Sequence::Handle handle;
  };

  void collectComponents(std::vector<Component*>& out);
  void runPendingStarts();
  void runDelayed();
  void runSequences();
  void applyDestroys();
  void applySceneChange();
  void destroyNow(GameObject& o);
  void teardownScene(std::unique_ptr<Scene>& scene);
  void activate(std::unique_ptr<Scene> scene);
  bool resumeSequence(RunningSequence& s);
  /// Resumes `h`; returns false when it was stopped (and destroyed) while it ran.
  bool resumeHandle(Sequence::Handle h);

  static Engine* current_;
  static inline uint64_t structureVersion_ = 1;
  uint64_t collectedVersion_ = 0;
  EngineConfig config_;
  std::unique_ptr<SceneLoader> loader_;
  std::vector<std::string> sceneList_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::string pendingScene_;
  std::shared_ptr<AsyncLoad> pendingAsync_;
  int64_t frame_ = 0;
  double fixedAccumulator_ = 0;
  bool quitting_ = false;

  std::vector<Component*> scratch_;
  std::vector<Component*> pendingStarts_;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  std::multimap<std::pair<double, uint64_t>, Delayed> delayed_;
  uint64_t delayedSeq_ = 0;
  std::vector<RunningSequence> sequences_;
  /// Sequences being resumed right now (nested when one starts another); stopping one of them
  /// from inside is deferred until it yields.
  std::vector<std::pair<Sequence::Handle, bool>> resuming_;
  std::vector<std::function<void()>> quittingHooks_, preFrame_, fixedStep_, lateFrame_, endFrame_;
  std::unordered_map<std::type_index, void*> services_;
  std::vector<std::shared_ptr<void>> owned_;
};

/// Keeps the first instance of a process-wide component: the object survives scene changes;
/// later copies destroy their own object. Returns true for the instance that stays.
template <class T>
bool keepFirstInstance(T& self, T*& instance) {
  Engine* e = Engine::current();
  if (instance && instance != &self) {
    if (e) e->destroy(self.gameObject());
    return false;
  }
  instance = &self;
  if (e) e->dontDestroyOnLoad(self.gameObject());
  return true;
}

}  // namespace tc
