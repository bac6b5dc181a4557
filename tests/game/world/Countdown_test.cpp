// The race countdown in a real race level without story (7): the steps, their colours and
// sounds, and the release of the rivals at "GO!!!".
#include <gtest/gtest.h>

#include <functional>
#include <glm/glm.hpp>

#include "game/play/GamePlayManager.h"
#include "game/world/LevelManager.h"
#include "platform/packages/CarController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"
#include "support/game/GameFixture.h"

namespace tc::test {

namespace {

// Tolerance for times in the trace: one frame at 60 per second plus a millisecond.
constexpr double kFrame = 1.0 / 60.0 + 0.001;

class CountdownTest : public GameFixture {
 protected:
  // Time of the first trace line that shows this text. The -1 for a text never shown lies outside
  // the expected times, so the checks fail rather than pass by chance.
  double textAt(const std::string& s) {
    auto l = first("text", "text", s);
    return l.is_null() ? -1.0 : l["t"].get<double>();
  }
  /// The object named `name` under level `n`'s root.
  GameObject* inLevel(int n, const std::string& name) {
    GameObject* found = nullptr;
    // A std::function, because the lambda has to call itself. It looks at a child before that
    // child's own children and stops at the first match; the level's root is not tested. Searching
    // below one level keeps objects of the same name in other levels out of the result.
    std::function<void(GameObject&)> visit = [&](GameObject& o) {
      for (size_t i = 0; i < o.childCount() && !found; ++i) {
        if (o.child(i)->name() == name) found = o.child(i);
        if (!found) visit(*o.child(i));
      }
    };
    visit(*object("level" + std::to_string(n)));
    EXPECT_NE(found, nullptr) << name << " in level " << n;
    return found;
  }
  /// Index of the first trace line matching kind/field/value, -1 when none.
  long indexOf(const std::string& kind, const std::string& field, const nlohmann::json& value) {
    for (size_t i = 0; i < trace().size(); ++i) {
      const auto& l = trace()[i];
      // contains() has to come before the lookup: reading a missing key from a constant JSON
      // object is not allowed, and not every line has every field.
      if (l["kind"] == kind && l.contains(field) && l[field] == value) return static_cast<long>(i);
    }
    return -1;
  }
};

TEST_F(CountdownTest, CountsThreeTwoOneGoInItsColoursThenStartsTheRace) {
  launchLevel(7);
  Text* count = nullptr;
  std::vector<glm::vec4> colours;
  std::vector<std::string> seen;
  // Seven seconds of frames, enough for "GO!!!" at 5.1 s and for the count to disappear a second
  // later.
  for (int i = 0; i < 7 * 60; ++i) {
    frame();
    if (!count) count = object("countDownTxt")->getComponent<Text>();
    // Only a change of text is recorded, so hundreds of frames shrink to one entry for each step,
    // with the colour it had when first seen.
    if (seen.empty() || seen.back() != count->text) {
      seen.push_back(count->text);
      colours.push_back(count->color);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"3", "2", "1", "GO!!!"}));
  const glm::vec4 want[] = {Colors::red, Colors::yellow, Colors::yellow, Colors::green};
  // The second bound keeps the loop inside colours when fewer than four steps were seen, since the
  // failed check above does not stop the test.
  for (size_t i = 0; i < 4 && i < colours.size(); ++i) EXPECT_EQ(colours[i], want[i]) << seen[i];
  EXPECT_NEAR(textAt("3"), 0.0, kFrame);
  // The steps are 1.7 s apart: 0, 1.7, 3.4 and 5.1.
  EXPECT_NEAR(textAt("2"), 1.7, kFrame);
  EXPECT_NEAR(textAt("1"), 3.4, kFrame);
  EXPECT_NEAR(textAt("GO!!!"), 5.1, kFrame);
  // One sound for each number, and a different one for "GO!!!".
  EXPECT_EQ(lines("sound", "object", "tuntun").size(), 3u);
  EXPECT_EQ(lines("sound", "object", "startSound").size(), 1u);

  // The count hides the camera and the display until "GO!!!" brings them back.
  EXPECT_LT(indexOf("active", "object", "mainCam"), indexOf("text", "text", "3"));
  // Trace order shows what happened during the count; these checks read the state left at the end.
  EXPECT_TRUE(object("mainCam")->activeSelf());
  EXPECT_TRUE(object("mainCanvas")->activeSelf());
  // The start lights: "3" goes off at "2", "2" at "1", "1" at "GO!!!".
  EXPECT_LT(indexOf("text", "text", "2"), indexOf("active", "object", "two"));
  EXPECT_FALSE(inLevel(7, "three")->activeSelf());
  EXPECT_FALSE(inLevel(7, "two")->activeSelf());
  EXPECT_FALSE(inLevel(7, "one")->activeSelf());
  // The objective shows at "GO!!!" and goes one second later with the count.
  auto obj = first("text", "object", "objTxt");
  ASSERT_FALSE(obj.is_null());
  EXPECT_EQ(obj["text"], "Get 1st OR ABOVE POSITION TO WIN!");
  EXPECT_FALSE(object("objTxt")->activeSelf());
  EXPECT_FALSE(object("countDownTxt")->activeSelf());
  EXPECT_TRUE(inLevel(7, "weather")->activeSelf());
}

TEST_F(CountdownTest, RivalsHoldTheGridUntilGoThenRide) {
  launchLevel(7);
  frame();
  auto* lm = engine().findObjectOfType<LevelManager>();
  // The list counts from zero, so level 7 has its rivals at index 6.
  GameObject* group = lm->Enemies[6].get();
  ASSERT_GE(group->childCount(), 3u);
  std::vector<glm::vec3> grid;
  for (size_t i = 0; i < group->childCount(); ++i) grid.push_back(group->child(i)->transform().position());
  // Stops just short of "GO!!!" at 5.1 s, so an early release would be caught.
  runFor(5.0);
  for (size_t i = 0; i < group->childCount(); ++i) {
    GameObject* r = group->child(i);
    EXPECT_FALSE(r->getComponent<CarController>()->canBeControlled);
    // A kinematic body is not moved by forces, so the rivals cannot roll or be pushed off their
    // places.
    EXPECT_TRUE(r->getComponent<Rigidbody>()->isKinematic);
    EXPECT_LT(glm::distance(r->transform().position(), grid[i]), 0.01f) << r->name();
  }
  // Leaves nearly two seconds of riding after the release, in which each rival must get more than
  // 3 m from its place.
  runFor(2.0);
  for (size_t i = 0; i < group->childCount(); ++i) {
    GameObject* r = group->child(i);
    EXPECT_TRUE(r->getComponent<CarController>()->canBeControlled);
    EXPECT_FALSE(r->getComponent<Rigidbody>()->isKinematic);
    EXPECT_GT(glm::distance(r->transform().position(), grid[i]), 3.0f) << r->name() << " did not ride";
  }
}

TEST_F(CountdownTest, AStoryRaceCountsOnlyOnceItsObjectIsActivated) {
  launchLevel(4);
  // Longer than a whole countdown, so one that had started by itself would have left text lines.
  runFor(6.0);
  EXPECT_TRUE(lines("text", "object", "countDownTxt").empty());
  // The story's hand-over activates the race start.
  GameObject* race = inLevel(4, "raceStart");
  ASSERT_NE(race, nullptr);
  const double handOver = now();
  race->setActive(true);
  runFor(5.3);
  // The count is timed from the activation, not from the level's start. Activation comes from
  // outside the frame loop, so two frames of tolerance are allowed.
  EXPECT_NEAR(textAt("GO!!!") - handOver, 5.1, 2 * kFrame);
}

TEST_F(CountdownTest, RaceRunsAgainWhenItsObjectIsActivatedAgain) {
  launchLevel(7);
  runFor(6.0);
  GameObject* race = inLevel(7, "raceStart");
  race->setActive(false);
  // Without this the sounds and texts of the first countdown would be counted again, and the test
  // would not show that a second one ran.
  clearTrace();
  race->setActive(true);
  runFor(5.3);
  EXPECT_EQ(lines("sound", "object", "tuntun").size(), 3u);
  EXPECT_GE(textAt("GO!!!"), 0.0);
}

}  // namespace
}  // namespace tc::test
