#include "game/world/MyWayPoint.h"

#include <set>

#include "game/world/LevelWorldFixture.h"

namespace tc::test {
namespace {

class MyWayPointTest : public LevelWorldFixture {
 protected:
  /// A route of `n` waypoints 10 m apart along +x from (0, 0, 0), and a mover at (0, 0, -5).
  MyWayPoint& mover(int n, float speed, float minDistance = 0.1f) {
    GameObject& route = make("route");
    for (int i = 0; i < n; ++i) at(make("wp" + std::to_string(i), &route), {10.0f * i, 0, 0});
    GameObject& o = at(make("walker"), {0, 0, -5});
    auto& m = o.addComponent<MyWayPoint>();
    m.path = &route;
    m.speed = speed;
    m.minDistance = minDistance;
    return m;
  }
  glm::vec3 pos(MyWayPoint& m) const { return m.transform().position(); }
};

TEST_F(MyWayPointTest, ForwardRunStartsOnItsWaypointTravelsAtSpeedAndStopsAtTheEnd) {
  MyWayPoint& m = mover(3, 6.0f);
  m.num = 1;
  frames(1);  // start places it on waypoint num; the same frame's step counts the arrival
  EXPECT_EQ(pos(m), glm::vec3(10, 0, 0));
  EXPECT_EQ(m.num, 2);
  frames(30);  // 0.5 s at 6 m/s
  EXPECT_NEAR(pos(m).x, 13.0f, 1e-3);
  EXPECT_TRUE(runUntil([&] { return !m.go; }, 5.0));
  EXPECT_EQ(m.num, 0);
  EXPECT_NEAR(pos(m).x, 20.0f, 0.11f) << "stops where it arrived";
  glm::vec3 stopped = pos(m);
  seconds(1.0);
  EXPECT_EQ(pos(m), stopped);
  m.go = true;  // heads back to the first waypoint
  seconds(0.5);
  EXPECT_LT(pos(m).x, stopped.x - 2.0f);
}

TEST_F(MyWayPointTest, OneChildRouteArrivesAtOnceAndStops) {
  MyWayPoint& m = mover(1, 5.0f, 0.0f);
  frames(2);
  EXPECT_FALSE(m.go);
  EXPECT_EQ(m.num, 0);
  EXPECT_EQ(pos(m), glm::vec3(0, 0, 0));
}

TEST_F(MyWayPointTest, BackwardModeStartsAtTheLastChildAndWrapsFromTheFirst) {
  MyWayPoint& m = mover(3, 100.0f, 0.5f);
  m.reverse = true;
  frames(1);
  EXPECT_EQ(m.num, 2);
  // Not placed: the first step moves it from where it stood towards the last child.
  EXPECT_NEAR(glm::distance(pos(m), glm::vec3(0, 0, -5)), 100.0f / 60.0f, 1e-3);
  std::vector<int> seen;
  for (int i = 0; i < 200 && seen.size() < 5; ++i) {
    int before = m.num;
    frames(1);
    if (m.num != before) seen.push_back(m.num);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 2, 1, 0}));
  EXPECT_TRUE(m.go);
}

TEST_F(MyWayPointTest, SpeedZeroNeverMovesOrTurns) {
  MyWayPoint& m = mover(3, 0.0f);
  m.reverse = true;
  glm::quat r = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
  m.transform().setRotation(r);
  seconds(2.0);
  EXPECT_EQ(pos(m), glm::vec3(0, 0, -5));
  EXPECT_EQ(m.transform().rotation(), r);
}

TEST_F(MyWayPointTest, RandomModeDrawsFromTheWaypointsList) {
  MyWayPoint& m = mover(4, 0.0f, 1000.0f);  // always arrived: one draw per frame
  m.rand = true;
  m.waypoints = {nullptr, nullptr};  // only the length counts: draws 0 or 1
  std::set<int> drawn;
  for (int i = 0; i < 60; ++i) {
    frames(1);
    drawn.insert(m.num);
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1}));
  EXPECT_TRUE(m.go) << "random mode never stops by itself";
}

TEST_F(MyWayPointTest, RadiusLargerThanTheSpacingSkipsWaypointsWithoutMoving) {
  MyWayPoint& m = mover(4, 5.0f, 25.0f);
  // Placed on wp0, then wp0, wp1 and wp2 all lie within the radius: one arrival per frame.
  for (int expected : {1, 2, 3}) {
    frames(1);
    EXPECT_EQ(m.num, expected);
    EXPECT_EQ(pos(m), glm::vec3(0, 0, 0));
  }
  frames(1);  // wp3 is 30 m away: moves towards it
  EXPECT_GT(pos(m).x, 0.0f);
}

TEST_F(MyWayPointTest, TurnsTowardsTheWaypointFasterWithSpeedAndAtOnceWhenTheFactorReachesOne) {
  MyWayPoint& slow = mover(2, 6.0f);
  slow.num = 1;
  slow.reverse = true;  // not placed: starts off the route, heading +z, waypoint 1 lies at +x
  frames(1);
  slow.lookAt();
  float yaw = slow.transform().eulerAngles().y;
  EXPECT_GT(yaw, 0.5f);
  EXPECT_LT(yaw, 60.0f);
  slow.speed = 60.0f;  // factor 1 at 60 fps
  slow.lookAt();
  glm::vec3 ahead = slow.transform().forward();
  glm::vec3 want = glm::normalize(glm::vec3(10, 0, 5));
  EXPECT_NEAR(glm::dot(ahead, want), 1.0f, 1e-4);
}

}  // namespace
}  // namespace tc::test
