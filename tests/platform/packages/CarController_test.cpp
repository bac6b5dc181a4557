#include "platform/packages/CarController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PackagesTestScene.h"
#include "platform/core/Random.h"

namespace tc::test {
namespace {

class CarControllerTest : public PackagesScene {
 protected:
  void SetUp() override {
    PackagesScene::SetUp();
    // Each SetUp builds the path object the cars follow and refills the measuring line from the
    // same points, so the two agree.
    line = &path(oval());
    ref.set(oval(), true);
  }
  /// A rival on the grid `back` metres behind the line's first point, `lateral` to its right.
  CarController& rival(float back, float lateral, float skill, float topSpeed = 24) {
    // The line starts at (0, 0, -150) heading +z, so +x is to its right and a car 12 m back stands
    // at z = -162. The counter keeps names distinct.
    GameObject& o = vehicle("rival" + std::to_string(count++), {lateral, 0, -150 - back});
    o.setTag("Enemy");
    auto& c = o.addComponent<CarController>();
    c.path = line;
    c.skill = skill;
    c.topSpeed = topSpeed;
    c.trackHalfWidth = 6;
    c.canBeControlled = true;
    return c;
  }
  float offLine(const CarController& c) const {
    glm::vec3 p = c.transform().position();
    // Compared in x and z only, so height does not count as distance from the line.
    return glm::distance(glm::vec2(p.x, p.z),
                         glm::vec2(ref.pointAt(ref.project(p)).x, ref.pointAt(ref.project(p)).z));
  }
  /// Seconds until `c` has ridden one lap (or 120).
  double lapTime(CarController& c) {
    for (int i = 0; i < 7200; ++i) {
      frames(1);
      if (c.driver().travelled() >= ref.length()) return i / 60.0;
    }
    return 120;
  }

  GameObject* line = nullptr;
  RacingLine ref;
  int count = 0;
};

TEST_F(CarControllerTest, OffOrKinematicItDoesNotDrive) {
  // The two cars stand 6 m apart sideways and 10 m lengthwise, so neither can push the other.
  CarController& off = rival(0, -3, 0.8f);
  off.canBeControlled = false;
  CarController& held = rival(10, 3, 0.8f);
  held.gameObject().getComponent<Rigidbody>()->setKinematic(true);
  glm::vec3 a = off.transform().position(), b = held.transform().position();
  seconds(3);
  EXPECT_LT(glm::distance(off.transform().position(), a), 0.05f);
  EXPECT_LT(glm::distance(held.transform().position(), b), 1e-4f);
  EXPECT_EQ(held.speed(), 0.0f);
}

TEST_F(CarControllerTest, RacesItsLaneRoundTheLapUprightAndOnTheGround) {
  CarController& c = rival(0, 3, 0.8f);
  float worst = 0, maxY = -1e9f, minY = 1e9f, maxLean = 0;
  for (int i = 0; i < 60 * 60; ++i) {
    frames(1);
    worst = std::max(worst, offLine(c));
    maxY = std::max(maxY, c.transform().position().y);
    minY = std::min(minY, c.transform().position().y);
    maxLean = std::max(maxLean, std::abs(c.lean()));
  }
  // 60 s at up to 24 m/s round a 914 m lap: more than one lap, fewer than two.
  EXPECT_GT(c.driver().travelled(), ref.length() * 1.2);
  // At 24 m/s for 60 s a car covers at most 1440 m, about 1.58 laps, so 1.7 is out of reach unless
  // top speed is broken.
  EXPECT_LT(c.driver().travelled(), ref.length() * 1.7);
  EXPECT_LT(worst, c.trackHalfWidth + 0.5f) << "stays on the track";
  EXPECT_GT(maxLean, 15.0f) << "leans in the bends";
  EXPECT_LE(maxLean, 32.0f + 1e-3f);
  EXPECT_GE(minY, -0.01f);
  EXPECT_LT(maxY, 0.3f);
  // An up component of 0.8 allows a tilt of about 37 degrees, a little more than the 32 degree
  // limit on lean.
  EXPECT_GT(c.transform().up().y, 0.8f);
  EXPECT_GE(c.nextPoint, 0);
  EXPECT_LT(c.nextPoint, static_cast<int>(oval().size()));
}

TEST_F(CarControllerTest, MoreSkillRidesALapFasterAndTheSameRaceRepeatsExactly) {
  struct Run {
    float skill;
    double time;
    glm::vec3 end;
  };
  std::vector<Run> runs = {{0.3f, 0, {}}, {0.9f, 0, {}}, {0.9f, 0, {}}};
  for (Run& r : runs) {
    // Each run gets a fresh engine and scene, so nothing carries over from the run before. The
    // test framework has already called SetUp once and will call TearDown once more, so the calls
    // stay paired. References into the old scene are dead after this.
    TearDown();
    SetUp();
    CarController& c = rival(0, 0, r.skill);
    r.time = lapTime(c);
    r.end = c.transform().position();
  }
  EXPECT_LT(runs[1].time, runs[0].time - 1.0);
  // About 914 m at 24 m/s takes 38 s, the least a lap can take.
  EXPECT_GT(runs[1].time, ref.length() / 24.0) << "never faster than top speed allows";
  EXPECT_EQ(runs[1].time, runs[2].time);
  EXPECT_EQ(runs[1].end, runs[2].end) << "deterministic";
}

TEST_F(CarControllerTest, AFasterRiderPassesASlowerOneWithoutHittingIt) {
  CarController& slow = rival(0, 0, 0.5f, 16);
  CarController& fast = rival(12, 0, 0.9f, 26);
  float closest = 1e9f;
  for (int i = 0; i < 60 * 25; ++i) {
    frames(1);
    closest = std::min(closest, glm::distance(slow.transform().position(), fast.transform().position()));
  }
  // The fast car starts 12 m behind, so riding 20 m more puts it about 8 m in front.
  EXPECT_GT(fast.driver().travelled(), slow.driver().travelled() + 20.0) << "got past";
  EXPECT_GT(closest, 1.0f) << "kept clear (boxes are 0.7 m wide)";
}

TEST_F(CarControllerTest, ARiderSeesTheOneAheadAcrossTheLapsSeamAndAmongAPack) {
  // The slow one is just past the line's first point, the fast one just before it (near the
  // end of the lap), both in the same lane; the rest of the pack is half a lap away.
  CarController& slow = rival(-6, 0, 0.5f, 12);
  CarController& fast = rival(8, 0, 0.9f, 26);
  for (int i = 0; i < 12; ++i) rival(-ref.length() * 0.5f + 3.0f * static_cast<float>(i), 4, 0.5f, 12);
  float closest = 1e9f;
  for (int i = 0; i < 60 * 8; ++i) {
    frames(1);
    closest = std::min(closest, glm::distance(slow.transform().position(), fast.transform().position()));
  }
  EXPECT_GT(fast.driver().travelled(), slow.driver().travelled() + 10.0) << "got past";
  EXPECT_GT(closest, 1.0f) << "kept clear of the one across the seam";
}

TEST_F(CarControllerTest, SwitchedOffItBrakesToAStopInAStraightLine) {
  CarController& c = rival(0, 0, 0.8f);
  seconds(6);  // on the first straight
  float v = c.speed();
  ASSERT_GT(v, 15.0f);
  glm::vec3 at = c.transform().position(), heading = c.transform().forward();
  c.setCanBeControlled(false);
  seconds(6);
  EXPECT_LT(c.speed(), 0.01f);
  glm::vec3 moved = c.transform().position() - at;
  // Stopping from v at deceleration a takes v * v / (2 * a). Here a is half of the car's braking
  // value, with 2 m to spare.
  EXPECT_LT(glm::length(moved), v * v / (2 * 0.5f * c.braking) + 2.0f);
  // A cosine above 0.99 keeps the path within about 8 degrees of the first heading.
  EXPECT_GT(glm::dot(glm::normalize(moved), heading), 0.99f);
}

TEST_F(CarControllerTest, ARivalPennedInOffTheTrackIsPutBackOnItsLineAndRidesOn) {
  // Boxed in beside the track, where nothing gets it out.
  CarController& c = rival(0, 20, 0.8f);
  glm::vec3 at = c.transform().position();
  // The walls are 1 m thick with centres 3 m away, which leaves a pen 5 m square. The car stands
  // 20 m to the side, 14 m beyond the track's edge.
  wall(at + glm::vec3(0, 1.5f, 3), {6, 3, 1});
  wall(at + glm::vec3(0, 1.5f, -3), {6, 3, 1});
  wall(at + glm::vec3(3, 1.5f, 0), {1, 3, 6});
  wall(at + glm::vec3(-3, 1.5f, 0), {1, 3, 6});
  seconds(6);
  EXPECT_GE(c.unstuckCount(), 1);
  seconds(6);
  EXPECT_LT(offLine(c), c.trackHalfWidth) << "on the track";
  EXPECT_GT(c.transform().position().z, at.z + 40.0f) << "and away along it";
  EXPECT_GT(c.speed(), 10.0f);
}

TEST_F(CarControllerTest, ThePlayersBikeDestroyedWhileARivalAvoidsItIsForgotten) {
  // A lane too narrow to pass in, and the player's bike stopped on it 25 m up the line: the rival
  // falls in behind it.
  CarController& c = rival(0, 0, 0.8f);
  c.trackHalfWidth = 1;
  BikeController& player = bike({0, 0, -125});
  seconds(4);
  ASSERT_LT(c.speed(), 2.0f) << "held up behind the bike";
  ASSERT_LT(c.driver().travelled(), 25.0);
  engine->destroy(player.gameObject());
  seconds(4);
  // The bike is gone, not still in the way: the rival rides on past where it stood.
  EXPECT_GT(c.speed(), 15.0f);
  EXPECT_GT(c.driver().travelled(), 40.0);
}

TEST_F(CarControllerTest, MistakesAreRareSeededAndSometimesNone) {
  // The frames, counted from its first, at which a rival made its mistakes over 300 s of laps
  // (the first's own frame moves with the fixed step's phase in the frame).
  auto mistakesAt = [&](uint64_t seed, float every) {
    Random::seed(seed);
    CarController& c = rival(0, 0, 0.8f);
    c.mistakeEvery = every;
    std::vector<int> at;
    for (int i = 0; i < 300 * 60; ++i) {
      int before = c.mistakes();
      frames(1);
      if (c.mistakes() > before) at.push_back(i);
    }
    engine->destroy(c.gameObject());
    frames(1);
    for (size_t k = at.size(); k-- > 0;) at[k] -= at[0];
    return at;
  };
  std::vector<int> a = mistakesAt(5, 30), again = mistakesAt(5, 30), other = mistakesAt(6, 30);
  EXPECT_GE(a.size(), 3u);
  EXPECT_LE(a.size(), 25u) << "rare: about one every 30 s";
  EXPECT_EQ(a, again) << "the same seed, the same mistakes";
  EXPECT_NE(a, other);
  EXPECT_TRUE(mistakesAt(5, 0).empty());
}

TEST_F(CarControllerTest, ARivalMovesAcrossToDefendAgainstThePlayerCloseBehind) {
  // Alone on the straight in its lane, then with the player's bike close behind in the other.
  CarController& alone = rival(0, -2.5f, 1.0f);
  seconds(3);
  float own = alone.lane();
  engine->destroy(alone.gameObject());
  CarController& c = rival(0, -2.5f, 1.0f);
  BikeController& b = bike({2.5f, 0, -150 - 10});
  b.setControls(0, 0);
  float closest = 1e9f;
  for (int i = 0; i < 180; ++i) {
    frames(1);
    // The bike keeps 10 m behind the rival, in its lane to the right.
    glm::vec3 r = c.transform().position();
    b.gameObject().getComponent<Rigidbody>()->teleport({2.5f, 0, r.z - 10}, glm::quat(1, 0, 0, 0));
    closest = std::min(closest, 2.5f - c.lane());
  }
  EXPECT_NEAR(own, -2.5f, 0.6f);
  EXPECT_LT(closest, 2.5f - own - 1.0f) << "moved across towards the player's line";
}

}  // namespace
}  // namespace tc::test
