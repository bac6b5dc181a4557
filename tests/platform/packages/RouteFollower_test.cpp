/*
 * Steps a RouteFollower round a small rectangle of waypoints and checks how it starts, turns,
 * loops, stops, pauses and pulls away. The waypoints are children of one object, in route order,
 * and have to exist before the follower's first frame, because it does not pick up points added
 * after it has started. Frames last 1/60 s, so at 10 m/s each full-speed frame covers 1/6 m, and
 * the expected distances and times follow from the frame counts.
 */
#include "platform/packages/RouteFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "support/EngineFixture.h"

namespace tc {
namespace {

constexpr double kDt = 1.0 / 60;

class RouteFollowerTest : public test::EngineFixture {
 protected:
  RouteFollowerTest() : EngineFixture({.content = false}) {}
  /// A 40 x 20 m rectangle of waypoints every 5 m, counter-clockwise from the origin.
  RouteFollower& onRectangle(bool loop = true) {
    GameObject& route = scene->createObject("route");
    auto add = [&](float x, float z) {
      scene->createObject("wp", &route).transform().setPosition({x, 0, z});
    };
    // Each side leaves its far corner to the next one, so no point comes twice: 8 + 4 + 8 + 4 = 24
    // waypoints. The last is (5, 0), 5 m short of the first, so the open route is 115 m long and
    // the loop 120 m.
    for (float z = 0; z < 40; z += 5) add(0, z);
    for (float x = 0; x < 20; x += 5) add(x, 40);
    for (float z = 40; z > 0; z -= 5) add(20, z);
    for (float x = 20; x > 0; x -= 5) add(x, 0);
    GameObject& car = scene->createObject("car");
    // Well away from the route, so a follower found on it was put there by its own start.
    car.transform().setPosition({50, 3, 50});
    auto& f = car.addComponent<RouteFollower>();
    f.path = &route;
    f.speed = 10;
    f.loop = loop;
    waypoints = &route;
    return f;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->runFrame(kDt);
  }
  glm::vec3 pos(RouteFollower& f) const { return f.transform().position(); }
  float yawOf(RouteFollower& f) const {
    glm::vec3 fw = f.transform().forward();
    return glm::degrees(std::atan2(fw.x, fw.z));
  }

  GameObject* waypoints = nullptr;
};

TEST_F(RouteFollowerTest, StartsOnItsWaypointFacingAlongTheRoute) {
  RouteFollower& f = onRectangle();
  f.current = 8;  // (0, 40), the top-left corner: the route goes on along +x
  frames(1);
  // The first frame both places the follower and moves it, so it is already one step of 10 / 60 m
  // from the corner.
  EXPECT_NEAR(glm::distance(pos(f), glm::vec3(0, 0, 40)), 10.0f / 60.0f, 0.01f);
  EXPECT_GT(f.transform().forward().x, 0.5f);
}

TEST_F(RouteFollowerTest, ConstantSpeedSmoothTurnsThroughEveryWaypointAndLoops) {
  RouteFollower& f = onRectangle();
  // Keeps the jump from (50, 3, 50) to the route out of the step lengths measured below.
  frames(1);
  const int lap = static_cast<int>(std::ceil(120.0 / 10.0 / kDt));  // 120 m of route at 10 m/s
  std::vector<float> closest(waypoints->childCount(), 1e9f);
  glm::vec3 last = pos(f);
  float lastYaw = yawOf(f), maxTurn = 0;
  // A lap is about 720 frames, and the 120 more ride some 20 m into the next one, across the join.
  for (int i = 0; i < lap + 120; ++i) {
    frames(1);
    glm::vec3 p = pos(f);
    float step = glm::distance(p, last);
    // Chords are slightly shorter than arcs in the corners.
    EXPECT_NEAR(step, 10.0f * kDt, 0.015f) << "frame " << i;
    last = p;
    // Folds the wrap at 180 degrees: from 179 to -179 the difference is -358, which becomes 2.
    float turn = std::abs(std::remainder(yawOf(f) - lastYaw, 360.0f));
    maxTurn = std::max(maxTurn, turn);
    lastYaw = yawOf(f);
    for (size_t w = 0; w < closest.size(); ++w)
      closest[w] = std::min(closest[w], glm::distance(p, waypoints->child(w)->transform().position()));
  }
  for (size_t w = 0; w < closest.size(); ++w) EXPECT_LT(closest[w], 0.2f) << "waypoint " << w;
  EXPECT_LT(maxTurn, 10.0f) << "degrees per frame at most: no snapping round corners";
  EXPECT_FALSE(f.finished());
}

TEST_F(RouteFollowerTest, OpenRouteStopsOnItsLastWaypoint) {
  RouteFollower& f = onRectangle(false);
  // 15 s at 10 m/s would cover 150 m, well past the 115 m of the open route.
  frames(60 * 15);
  EXPECT_TRUE(f.finished());
  glm::vec3 end = waypoints->child(waypoints->childCount() - 1)->transform().position();
  EXPECT_LT(glm::distance(pos(f), end), 1e-3f);
  glm::vec3 p = pos(f);
  frames(30);
  EXPECT_EQ(pos(f), p);
}

TEST_F(RouteFollowerTest, PauseZeroHoldsUntilResumed) {
  RouteFollower& f = onRectangle();
  frames(30);
  f.pause(0);
  glm::vec3 held = pos(f);
  frames(600);
  EXPECT_EQ(pos(f), held);
  EXPECT_TRUE(f.paused());
  f.resume();
  frames(6);
  EXPECT_NEAR(glm::distance(pos(f), held), 1.0f, 0.02f);
}

TEST_F(RouteFollowerTest, TimedPauseResumesByItselfOnGameTime) {
  RouteFollower& f = onRectangle();
  frames(30);
  f.pause(2.0f);
  glm::vec3 held = pos(f);
  frames(60);
  Time::setTimeScale(0);  // holds the pause too
  frames(300);
  EXPECT_EQ(pos(f), held);
  Time::setTimeScale(1);
  // The 60 + 59 frames of running time fall just short of the 2 s, and the 3 after them go past
  // it; the 300 frozen ones count for nothing.
  frames(59);
  EXPECT_TRUE(f.paused());
  frames(3);
  EXPECT_FALSE(f.paused());
  frames(10);
  EXPECT_GT(glm::distance(pos(f), held), 1.0f);
}

TEST_F(RouteFollowerTest, PullsAwayAtItsAccelerationAfterAPause) {
  RouteFollower& f = onRectangle();
  f.acceleration = 5;
  frames(30);
  EXPECT_FLOAT_EQ(f.currentSpeed(), 10.0f) << "starts at full speed";
  // The pause drops the speed to zero even with no frame before the resume, so an acceleration of
  // 5 gives 5 m/s after one second and the full 10 after two.
  f.pause(0);
  f.resume();
  frames(60);
  EXPECT_NEAR(f.currentSpeed(), 5.0f, 0.1f);
  frames(60);
  EXPECT_FLOAT_EQ(f.currentSpeed(), 10.0f);
}

TEST_F(RouteFollowerTest, DegenerateRoutesDoNotMove) {
  GameObject& route = scene->createObject("route");
  GameObject& car = scene->createObject("car");
  car.transform().setPosition({1, 2, 3});
  auto& f = car.addComponent<RouteFollower>();
  f.path = &route;
  frames(10);
  EXPECT_EQ(car.transform().position(), glm::vec3(1, 2, 3)) << "no waypoints";
  scene->createObject("wp", &route).transform().setPosition({5, 0, 5});
  scene->createObject("wp", &route).transform().setPosition({5, 0, 5});
  frames(10);
  EXPECT_EQ(car.transform().position(), glm::vec3(1, 2, 3)) << "started before it had waypoints";

  GameObject& still = scene->createObject("still");
  auto& g = still.addComponent<RouteFollower>();
  g.path = &route;  // two waypoints on the same spot: a route of no length
  frames(10);
  EXPECT_EQ(still.transform().position(), glm::vec3(5, 0, 5));
}

}  // namespace
}  // namespace tc
