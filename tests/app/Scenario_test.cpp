/*
 * Runs timed scenario scripts against a small test scene and checks what they cause. A script line
 * names a time and an action; calls reach AppProbe through the names registered at the end, and
 * the probe answers by logging or by changing a label. The tests then read the recorded entries,
 * with their times, and the exit status: 0 after a scripted quit, 3 when an action cannot run.
 * Malformed text is tested on the parser alone, without an app.
 */
#include "platform/app/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Log.h"
#include "platform/ui/Widgets.h"
#include "support/game/GameFixture.h"

namespace tc::test {

/// A component the scenario drives: says things, counts, reacts to the back key and quitting.
class AppProbe : public Component {
 public:
  void update() override {
    if (Application::backKeyReleased()) Log::plain("back released");
  }
  void say(const std::string& s) { Log::plain("said " + s); }
  void setLabel(int n) {
    if (auto* o = Engine::current()->find("label"))
      o->getComponent<Text>()->setText("n=" + std::to_string(n));
  }
  void onApplicationQuit() override { Log::plain("quitting"); }
};

class ScenarioRun : public GameFixture {
 protected:
  // Uses the tests' own content folder, which has to supply the label and the buttons that the
  // scripts name.
  void start() {
    Options o;
    o.contentDir = std::string(TC_SOURCE_DIR) + "/tests/app/content";
    launch(o);
  }
};

TEST_F(ScenarioRun, CallPressKeyBackAndQuitDriveTheScene) {
  start();
  script(
      "# a comment line\n"
      "at 0.5 call AppProbe.setLabel 7\n"
      "at 1.0 press pingButton\n"
      "at 1.0 press deadButton   # not interactable: nothing happens\n"
      "at 1.5 key back\n"
      "at 2.0 call AppProbe.say \"hello there\"\n"
      "at 2.5 quit\n");
  runFor(5.0);
  EXPECT_EQ(app().exitStatus(), 0);
  auto text = first("text", "object", "label");
  ASSERT_FALSE(text.is_null());
  EXPECT_EQ(text["text"], "n=7");
  EXPECT_NEAR(text["t"].get<double>(), 0.5, 1e-9);
  EXPECT_TRUE(logged("said pressed"));
  EXPECT_FALSE(logged("said should not happen"));
  auto back = first("log", "text", "back released");
  ASSERT_FALSE(back.is_null());
  EXPECT_NEAR(back["t"].get<double>(), 1.5, 1e-9);
  EXPECT_EQ(lines("log", "text", "back released").size(), 1u);  // one frame only
  EXPECT_TRUE(logged("said hello there"));
  ASSERT_EQ(lines("quit").size(), 1u);
  EXPECT_NEAR(lines("quit")[0]["t"].get<double>(), 2.5, 1e-9);
  EXPECT_TRUE(logged("quitting"));
}

TEST_F(ScenarioRun, ActionsThatCannotRunStopWithStatusThreeNamingTheLine) {
  struct Case {
    const char* script;
    const char* expect;
  };
  // The second script opens with an empty line and expects test:2, so blank lines count in the
  // numbering.
  const Case cases[] = {
      {"at 0.1 call NoSuchClass.op\n", "test:1: no component class 'NoSuchClass'"},
      {"\nat 0.1 call AppProbe.noSuchOp\n", "test:2: no operation 'noSuchOp' on AppProbe"},
      {"at 0.1 press ghost\n", "test:1: no active object named 'ghost'"},
      {"at 0.1 call AppProbe.setLabel seven\n", "test:1: expected an integer, got 'seven'"},
  };
  for (const Case& c : cases) {
    start();
    script(c.script);
    runFor(1.0);
    EXPECT_EQ(app().exitStatus(), 3) << c.script;
    // rfind from position 0 is a prefix test: the error may say more after the expected words.
    EXPECT_EQ(app().scenario().error().rfind(c.expect, 0), 0u) << app().scenario().error();
    // Ends this case's app so that the next start() gets a fresh one; gtest calls TearDown once
    // more after the last case.
    TearDown();
  }
}

TEST(ScenarioParse, MalformedLinesAreRejectedWithTheirNumber) {
  ScenarioRunner r;
  std::string err;
  EXPECT_FALSE(r.parse("at 1 call A.b\nat x quit\n", "f", err));
  EXPECT_EQ(err.rfind("f:2: bad time 'x'", 0), 0u) << err;
  EXPECT_FALSE(r.parse("at 2 quit\nat 1 quit\n", "f", err));
  EXPECT_EQ(err.rfind("f:2: actions must be in time order", 0), 0u) << err;
  EXPECT_FALSE(r.parse("at 1 fly\n", "f", err));
  EXPECT_EQ(err.rfind("f:1: unknown action 'fly'", 0), 0u) << err;
}

}  // namespace tc::test

using tc::test::AppProbe;
// Only operations listed here can be called from a script.
TC_REGISTER_COMPONENT(AppProbe, { c.op("say", &AppProbe::say).op("setLabel", &AppProbe::setLabel); })
