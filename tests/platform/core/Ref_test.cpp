#include "platform/core/Ref.h"

#include "platform/core/CoreTestSupport.h"
#include "platform/core/SceneLoader.h"

namespace tc::test {

/// Holds references to another object and to a component on it, filled by the scene loader.
class Pointer : public Component {
 public:
  Ref<GameObject> other;
  Ref<Probe> probe;
};

}  // namespace tc::test

using namespace tc::test;
TC_REGISTER_COMPONENT(Pointer, {
  c.field("other", &Pointer::other);
  c.field("probe", &Pointer::probe);
})

namespace tc::test {

struct RefTest : CoreEngine {
  Pointer* pointer = nullptr;
  GameObject* target = nullptr;
  void SetUp() override {
    CoreEngine::SetUp();
    SceneLoader l(std::string(TC_SOURCE_DIR) + "/content");
    scene = &engine->activateScene(l.buildFromJson(nlohmann::json::parse(R"({"objects": [
      {"name": "target", "id": "t", "components": [{"type": "Probe", "tagName": "t"}]},
      {"name": "holder", "components": [{"type": "Pointer", "other": "#t", "probe": "#t"}]}]})"),
                                                   "T", -1, "t.json"));
    target = scene->find("target");
    pointer = scene->find("holder")->getComponent<Pointer>();
  }
};

TEST_F(RefTest, ReferenceFieldsReadNullOnceTheirTargetIsDestroyed) {
  ASSERT_EQ(pointer->other.get(), target);
  ASSERT_EQ(pointer->probe.get(), target->getComponent<Probe>());
  engine->destroy(*target);
  // Destroying waits for the end of the frame: until then the target is still there.
  EXPECT_EQ(pointer->other.get(), target);
  engine->runFrame(1.0 / 60);
  EXPECT_FALSE(pointer->other);
  EXPECT_EQ(pointer->other.get(), nullptr);
  EXPECT_EQ(pointer->probe.get(), nullptr);
  // New objects may take the freed slots; the old references stay null.
  for (int i = 0; i < 4; ++i) make("new" + std::to_string(i)).addComponent<Probe>();
  EXPECT_EQ(pointer->other.get(), nullptr);
  EXPECT_EQ(pointer->probe.get(), nullptr);
}

TEST_F(RefTest, ADestroyedComponentReadsNullWhileItsObjectStays) {
  engine->destroy(*pointer->probe);
  engine->runFrame(1.0 / 60);
  EXPECT_EQ(pointer->probe.get(), nullptr);
  EXPECT_EQ(pointer->other.get(), target);
  // A reference taken to a base class follows the same target.
  Ref<Component> base = pointer->other->getComponent<Probe>();
  EXPECT_EQ(base.get(), nullptr);  // getComponent skips the destroyed one
}

// A raw pointer is taken on request only, so that none is kept by accident.
static_assert(!std::is_convertible_v<Ref<GameObject>, GameObject*>);
static_assert(std::is_constructible_v<GameObject*, Ref<GameObject>>);
static_assert(!std::is_convertible_v<Ref<GameObject>, bool>);

TEST_F(RefTest, ComparisonsAndListsFollowWhatIsThereNow) {
  GameObject& other = make("other");
  Ref<GameObject> a = target, b = target, c = &other, empty;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == target);
  EXPECT_TRUE(target == a);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(empty == nullptr);
  std::vector<Ref<GameObject>> list{a, c, empty};
  engine->destroy(*target);
  engine->runFrame(1.0 / 60);
  // Two references whose targets are gone are equal: both read null.
  EXPECT_TRUE(a == empty);
  EXPECT_TRUE(a == nullptr);
  std::vector<GameObject*> seen;
  for (GameObject* o : pointers(list)) seen.push_back(o);
  EXPECT_EQ(seen, (std::vector<GameObject*>{nullptr, &other, nullptr}));
}

TEST_F(RefTest, SceneTeardownEndsEveryReference) {
  Ref<GameObject> holder = scene->find("holder");
  Ref<Pointer> kept = pointer;
  engine->activateScene(std::make_unique<Scene>("Next"));
  EXPECT_EQ(holder.get(), nullptr);
  EXPECT_EQ(kept.get(), nullptr);
}

TEST(ObjectIds, ReleasedSlotsComeBackWithANewGeneration) {
  ObjectId a = ObjectIds::acquire();
  EXPECT_TRUE(ObjectIds::alive(a));
  ObjectIds::release(a);
  EXPECT_FALSE(ObjectIds::alive(a));
  ObjectIds::release(a);  // twice does nothing
  ObjectId b = ObjectIds::acquire();
  EXPECT_EQ(b.index, a.index);
  EXPECT_NE(b.generation, a.generation);
  EXPECT_FALSE(ObjectIds::alive(a));
  EXPECT_TRUE(ObjectIds::alive(b));
  EXPECT_FALSE(ObjectIds::alive(ObjectId{}));
  ObjectIds::release(b);
}

}  // namespace tc::test
