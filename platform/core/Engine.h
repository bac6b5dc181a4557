#pragma once
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/PostQueue.h"
#include "platform/core/Scene.h"
#include "platform/core/Scheduler.h"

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

/// The frame, in order: the points where other layers hook in, with the engine's own steps
/// between them. Hooks of one phase run in registration order. The application's loop runs
/// BeforeFrame and AfterFrame around Engine::runFrame; runFrame runs the rest.
enum class FramePhase {
  /// Before the frame's clocks advance: window events, the ad networks' ticks, web polling, the
  /// autopilot's controls. (Then runFrame: Time::beginFrame.)
  BeforeFrame,
  /// Once the clocks have moved on: scenario actions. (Then the work posted to the main thread,
  /// posts(): the ad networks' and the analytics service's callbacks.)
  FrameStart,
  /// After the posted work: the replay's presses, the window's back key and UI. (Then pending
  /// starts; per fixed step, fixedUpdate, then:)
  Input,
  /// Per fixed step, after fixedUpdate: the physics step, then trigger events. (Then pending
  /// starts, update, delayed calls and sequences due, lateUpdate.)
  FixedStep,
  /// After lateUpdate: drawing. (Then deferred destroys and the scene change asked for.)
  Render,
  /// The last of runFrame.
  EndFrame,
  /// After runFrame and the settings store's tick: audio, pacing, the autoplay referee.
  AfterFrame,
  /// Not per frame: Engine::quit, before every component's onApplicationQuit.
  Quitting,
};
inline constexpr size_t kFramePhaseCount = static_cast<size_t>(FramePhase::Quitting) + 1;

/// The frame loop, the scenes and the engine's scheduling. One engine is current at a time.
/// The frame's order is FramePhase's.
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
  /// Asked at the start of every frame: true holds the world for that frame. A held frame
  /// advances only the loop time and the frame count; the game and unscaled clocks stand
  /// still and no component runs (no start, fixed step, update, delayed call or sequence).
  /// Frame-start hooks, posted work, input hooks, drawing and a requested scene change still
  /// run, so whatever holds the world (a full-screen overlay) can be seen and let go.
  std::function<bool()> holdWorld;
  /// The frame under way (or the last one run) was held.
  bool worldHeld() const { return held_; }
  /// Whether anything shows the scenes' state: a window, or a headless run taking screenshots.
  /// Work whose only effect is what is seen (a rider's arm pose, rain facing the camera) may be
  /// skipped while nothing does; nothing the game decides may read what that work produces.
  /// On unless the application says otherwise.
  bool presenting() const { return presenting_; }
  void setPresenting(bool on) { presenting_ = on; }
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
  /// Delayed calls and sequences, serviced after update.
  Scheduler& scheduler() { return scheduler_; }
  /// Work posted from any thread, drained once a frame between FrameStart and Input.
  PostQueue& posts() { return posts_; }

  // Application -----------------------------------------------------------------------------
  /// Starts quitting: quitting notifications, onApplicationQuit of every component, then stop.
  void quit();
  bool quitRequested() const { return quitting_; }
  /// Adds `fn` to the hooks of `phase`, after those registered before.
  void addHook(FramePhase phase, std::function<void()> fn) {
    hooks_[static_cast<size_t>(phase)].push_back(std::move(fn));
  }
  /// Runs the hooks of `phase` (the application's loop, for BeforeFrame and AfterFrame).
  void runHooks(FramePhase phase) {
    for (auto& h : hooks_[static_cast<size_t>(phase)]) h();
  }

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
  /// The components that run in a pass (`idleBit`: Component::kIdle*), in scene order: started,
  /// enabled, alive and not known to do nothing in it. Rebuilt when the scene's structure or a
  /// component's idleness changed since.
  const std::vector<Component*>& componentsFor(uint8_t idleBit);
  void runPendingStarts();
  void applyDestroys();
  /// The tail every frame runs, held or not: drawing, destroys, a scene change, the frame count.
  void endFrame();
  void applySceneChange();
  void destroyNow(GameObject& o);
  void teardownScene(std::unique_ptr<Scene>& scene);
  /// The one end of life of components, shared by destroy and scene teardown: onDisable of
  /// each that was enabled, then onDestroy of each that woke, its delayed calls and sequences
  /// dropped. `markDead` then flags what ends (after the callbacks, so objects made during them
  /// end too) and the pending starts and destroys forget everything flagged.
  void endLife(const std::vector<Component*>& components, const std::function<void()>& markDead);
  void activate(std::unique_ptr<Scene> scene);

  static Engine* current_;
  static inline uint64_t structureVersion_ = 1;
  struct PassList {
    uint64_t structure = 0, idle = 0;
    std::vector<Component*> components;
  };
  PassList passLists_[3];  // fixedUpdate, update, lateUpdate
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

  std::vector<Component*> pendingStarts_;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  Scheduler scheduler_;
  // Before owned_: the services it owns may post until they are gone.
  PostQueue posts_;
  std::array<std::vector<std::function<void()>>, kFramePhaseCount> hooks_;
  bool held_ = false;
  bool presenting_ = true;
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
