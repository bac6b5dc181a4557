/*
 * Runs whole engine frames and compares the events recorded by probes with the order callbacks
 * must keep. Probes append to one shared log, which tests clear when earlier events would blur the
 * result, then read whole or by tag. Later tests destroy objects during a frame and swap scenes;
 * destroys wait for the end of a frame, so one is run before the outcome is checked.
 */
#include "platform/core/CoreTestSupport.h"

namespace tc::test {

using Lifecycle = CoreEngine;

TEST_F(Lifecycle, CallbacksRunInTheDocumentedOrder) {
  GameObject& o = make("o");
  probe(o, "a");
  // Adding a component to an active object wakes and enables it at once, before any frame runs.
  EXPECT_EQ(eventsOf("a"), (std::vector<std::string>{"awake", "onEnable"}));
  // One frame of 0.02 s: start, one fixed step, update, lateUpdate.
  engine->runFrame(0.02);
  EXPECT_EQ(eventsOf("a"),
            (std::vector<std::string>{"awake", "onEnable", "start", "fixedUpdate", "update", "lateUpdate"}));
  probeLog().clear();
  engine->runFrame(0.02);
  EXPECT_EQ(eventsOf("a"), (std::vector<std::string>{"fixedUpdate", "update", "lateUpdate"}));
  engine->quit();
  EXPECT_EQ(eventsOf("a").back(), "quit");
}

/// Overrides only update; its fixed and late passes are the base's, which do nothing.
class OnlyUpdates : public Component {
 public:
  std::string tagName;
  void update() override { probeLog().push_back(tagName + ":update"); }
};

// Components left out of the passes they do nothing in stay in the others, in scene order, and
// the passes follow components added and enabled later.
TEST_F(Lifecycle, PassesSkipOnlyWhatDoesNothing) {
  GameObject& o = make("o");
  probe(o, "a");
  auto only = std::make_unique<OnlyUpdates>();
  only->tagName = "u";
  auto& u = static_cast<OnlyUpdates&>(o.addComponent(std::move(only)));
  probe(o, "b");
  // These frames get the start events out of the way, so the frame recorded next holds only the
  // repeating passes.
  for (int i = 0; i < 3; ++i) engine->runFrame(0.02);
  probeLog().clear();
  engine->runFrame(0.02);
  // Each pass covers all components before the next pass begins, so the log is grouped by pass,
  // not by component.
  EXPECT_EQ(probeLog(), (std::vector<std::string>{"a:fixedUpdate", "b:fixedUpdate", "a:update", "u:update",
                                                  "b:update", "a:lateUpdate", "b:lateUpdate"}));
  EXPECT_EQ(u.idlePasses(), Component::kIdleFixedUpdate | Component::kIdleLateUpdate);
  // While u is disabled, c joins and a frame runs without u. Once enabled again, u must return to
  // its place between a and b rather than go to the end.
  u.setEnabled(false);
  probe(o, "c");
  engine->runFrame(0.02);
  u.setEnabled(true);
  probeLog().clear();
  engine->runFrame(0.02);
  EXPECT_EQ(probeLog(), (std::vector<std::string>{"a:fixedUpdate", "b:fixedUpdate", "c:fixedUpdate",
                                                  "a:update", "u:update", "b:update", "c:update",
                                                  "a:lateUpdate", "b:lateUpdate", "c:lateUpdate"}));
}

TEST_F(Lifecycle, HierarchyOrderAndInactiveObjects) {
  GameObject& root = make("root");
  probe(root, "r");
  GameObject& child = make("child", &root);
  probe(child, "c");
  GameObject& off = make("off");
  // Switched off before the probe is added; otherwise adding it would already record awake and
  // onEnable.
  off.setActive(false);
  probe(off, "x");
  engine->runFrame(1.0 / 60);
  std::vector<std::string> updates;
  // The colon in the pattern matters: "r:lateUpdate" and "r:fixedUpdate" do not contain ":update".
  for (auto& e : probeLog())
    if (e.find(":update") != std::string::npos) updates.push_back(e);
  EXPECT_EQ(updates, (std::vector<std::string>{"r:update", "c:update"}));
  EXPECT_TRUE(eventsOf("x").empty());  // never woke while inactive
  off.setActive(true);
  EXPECT_EQ(eventsOf("x"), (std::vector<std::string>{"awake", "onEnable"}));
  root.setActive(false);
  // The child is disabled through its parent, yet its own active flag stays set, as the last two
  // checks show.
  EXPECT_EQ(eventsOf("c").back(), "onDisable");
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
}

TEST_F(Lifecycle, StartRunsOnceBeforeFirstUpdateEvenAfterReactivation) {
  GameObject& o = make("o");
  probe(o, "a");
  engine->runFrame(1.0 / 60);
  o.setActive(false);
  o.setActive(true);
  engine->runFrame(1.0 / 60);
  auto ev = eventsOf("a");
  // onEnable counts two, one from adding the probe and one from the reactivation, while start
  // stays at one.
  EXPECT_EQ(std::count(ev.begin(), ev.end(), "start"), 1);
  EXPECT_EQ(std::count(ev.begin(), ev.end(), "onEnable"), 2);
}

/// Destroys another object, itself and creates a child while the engine iterates.
class Vandal : public Component {
 public:
  GameObject* victim = nullptr;
  void update() override {
    if (victim) Engine::current()->destroy(*victim);
    Engine::current()->destroy(gameObject());
    // Only an object without a parent spawns a new one, and it goes into the active scene as a
    // root while that scene's objects are being updated.
    gameObject().parent() ? void() : void(Engine::current()->activeScene()->createObject("spawned"));
  }
};

TEST_F(Lifecycle, DestroyDuringIterationIsDeferredToTheEndOfTheFrame) {
  GameObject& a = make("a");
  GameObject& b = make("b");
  probe(b, "b");
  // a comes before b in scene order, so b is already marked for destruction when its own update is
  // due.
  a.addComponent<Vandal>().victim = &b;
  engine->runFrame(1.0 / 60);
  // b still ran its update in the frame it was destroyed, then went away at the end.
  auto ev = eventsOf("b");
  EXPECT_NE(std::find(ev.begin(), ev.end(), "update"), ev.end());
  EXPECT_EQ(ev.back(), "onDestroy");
  EXPECT_EQ(scene->find("a"), nullptr);
  EXPECT_EQ(scene->find("b"), nullptr);
  EXPECT_NE(scene->find("spawned"), nullptr);
}

// The instance pointer is static and outlives each test's engine, so the tests that use it set it
// back to null.
struct Keeper : Component {
  static inline Keeper* instance = nullptr;
  void awake() override { keepFirstInstance(*this, instance); }
  void onDestroy() override {
    // A second copy being destroyed must not clear the pointer to the first, which is still in
    // use.
    if (instance == this) instance = nullptr;
  }
};

TEST_F(Lifecycle, KeptObjectSurvivesSceneChangeAndSecondCopyDestroysItself) {
  GameObject& first = make("keeper");
  first.addComponent<Keeper>();
  ASSERT_EQ(Keeper::instance, &*first.getComponent<Keeper>());
  GameObject& other = make("ordinary");
  (void)other;
  // A new scene with another copy.
  auto s2 = std::make_unique<Scene>("Second");
  GameObject& copy = s2->createObject("keeper");
  copy.addComponent<Keeper>();
  // Taken before the switch, so the later comparison shows that the second copy did not replace
  // the first.
  Keeper* kept = Keeper::instance;
  engine->activateScene(std::move(s2));
  engine->runFrame(1.0 / 60);
  EXPECT_EQ(Keeper::instance, kept);
  EXPECT_EQ(engine->persistentScene().find("keeper"), &kept->gameObject());
  EXPECT_EQ(engine->activeScene()->find("keeper"), nullptr);  // the copy removed its own object
  EXPECT_EQ(engine->find("ordinary"), nullptr);               // the old scene is gone
  Keeper::instance = nullptr;
}

}  // namespace tc::test

namespace tc::test {

// Waking the keeper moves it to the persistent scene while the new scene's roots are still being
// woken. If the walk lost its place when a root left, "after" would be skipped.
TEST_F(Lifecycle, AKeptObjectThatIsNotTheLastRootLetsTheNextRootsWake) {
  Keeper::instance = nullptr;
  auto s2 = std::make_unique<Scene>("Second");
  s2->createObject("keeper").addComponent<Keeper>();
  GameObject& after = s2->createObject("after");
  auto p = std::make_unique<Probe>();
  p->tagName = "after";
  after.addComponent(std::move(p));
  // No frame runs after this, so the two expected events can only come from activating the scene.
  probeLog().clear();
  engine->activateScene(std::move(s2));
  EXPECT_EQ(eventsOf("after"), (std::vector<std::string>{"awake", "onEnable"}));
  Keeper::instance = nullptr;
}

}  // namespace tc::test
