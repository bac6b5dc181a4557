// A button's bound calls as a scene file states them: the target resolves to the object named,
// and a binding that could never run is refused when the scene loads, naming where and why.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/ClassRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/SceneLoader.h"
#include "platform/ui/Widgets.h"
#include "support/EngineFixture.h"

namespace tc {

/// Counts the presses a binding delivers, by the step it passes.
class PressCounter : public Component {
 public:
  int total = 0;
  void add(int step) { total += step; }
};

}  // namespace tc

using namespace tc;
// Makes the class and its add operation known by name to scene files. Without it the loader would
// refuse the bindings below as naming an unknown component.
TC_REGISTER_COMPONENT(PressCounter, { c.op("add", &PressCounter::add); })

namespace tc::test {
namespace {

class ButtonBinding : public EngineFixture {
 protected:
  ButtonBinding() : EngineFixture({.content = false}) {}
  // Builds a scene from text held in the test. Text that is not JSON throws the parser's own
  // exception, not a ContentError, so a typo in a test cannot pass for a refused binding. The
  // caller owns the scene, and pointers taken from it last only as long as it does.
  static std::unique_ptr<Scene> build(const std::string& text) {
    SceneLoader l(std::string(TC_SOURCE_DIR) + "/content");
    return l.buildFromJson(nlohmann::json::parse(text), "T", -1, "t.json");
  }
};

TEST_F(ButtonBinding, TargetResolvesAndTheCallRunsWithItsArgument) {
  auto s = build(R"({"objects": [
    {"name": "counter", "id": "n", "components": [{"type": "PressCounter"}]},
    {"name": "panel", "children": [{"name": "ok", "components": [
      {"type": "Button", "onClick": [{"target": "#n", "component": "PressCounter", "op": "add", "arg": 3}]}]}]}
  ]})");
  GameObject* counter = s->find("counter");
  ASSERT_NE(counter, nullptr);
  // Root 0 is the counter and root 1 the panel, whose first child carries the button.
  Button* b = s->roots()[1]->child(0)->getComponent<Button>();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->onClick.size(), 1u);
  EXPECT_EQ(b->onClick[0].target, counter);
  // Runs the binding directly, without a click; the argument 3 takes total from 0 to 3.
  EXPECT_TRUE(b->onClick[0].invoke());
  EXPECT_EQ(counter->getComponent<PressCounter>()->total, 3);
}

TEST_F(ButtonBinding, BindingsThatCouldNeverRunAreRefusedAtLoad) {
  struct Case {
    const char* binding;
    const char* path;  ///< below /objects/1/components/0/onClick/0
    const char* problem;
  };
  // Each binding has a single mistake, so the reported path can only point at that one. A missing
  // key is reported under the path it would have had, as with /target in the last case.
  const Case cases[] = {
      {R"({"target": "#ghost", "component": "PressCounter", "op": "add"})", "/target",
       "dangling reference '#ghost'"},
      {R"({"target": "#n", "component": "Nope", "op": "add"})", "/component", "unknown component 'Nope'"},
      {R"({"target": "#n", "component": "PressCounter", "op": "sub"})", "/op",
       "unknown operation PressCounter.sub"},
      {R"({"target": "#n", "component": "PressCounter", "op": "add", "to": 1})", "/to",
       "unknown binding key 'to'"},
      {R"({"component": "PressCounter", "op": "add"})", "/target", "binding needs a target"},
  };
  for (const Case& c : cases) {
    // The counter must come first: the button is then object 1, which the expected path relies on.
    const std::string scene =
        std::string(R"({"objects": [{"id": "n", "components": [{"type": "PressCounter"}]},
        {"components": [{"type": "Button", "onClick": [)") +
        c.binding + "]}]}]}";
    try {
      build(scene);
      // Reached only when the build did not throw, which means the bad binding was accepted.
      ADD_FAILURE() << "no error for " << c.binding;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.jsonPath(), std::string("/objects/1/components/0/onClick/0") + c.path) << c.binding;
      EXPECT_EQ(e.problem(), c.problem) << c.binding;
    }
  }
}

}  // namespace
}  // namespace tc::test
