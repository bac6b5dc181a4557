/*
 * Checks the geometry that RacingLine offers to riders: positions and directions by distance along
 * the line, projection of a point back to a distance, and speed limits from the bends ahead. Small
 * hand-made lines give results that can be worked out on paper.
 */
#include "platform/packages/RacingLine.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// A 100 m square lap, counter-clockwise seen from above, starting at the origin heading +z.
RacingLine square() {
  RacingLine l;
  // The second point is 5 m up, yet the tests expect a length of exactly 400 and height 0 at 50 m,
  // so heights are ignored.
  l.set({{0, 0, 0}, {0, 5, 100}, {-100, 0, 100}, {-100, 0, 0}}, true);
  return l;
}

TEST(RacingLineTest, MeasuresWrapsAndLooksUpAlongTheLine) {
  RacingLine l = square();
  EXPECT_FLOAT_EQ(l.length(), 400);
  struct Case {
    float s;
    glm::vec3 point, dir;
  };
  // On the closed lap 450 wraps to 50, and -50 wraps to 350, halfway along the last side.
  for (const Case& c : {Case{50, {0, 0, 50}, {0, 0, 1}}, Case{150, {-50, 0, 100}, {-1, 0, 0}},
                        Case{450, {0, 0, 50}, {0, 0, 1}}, Case{-50, {-50, 0, 0}, {1, 0, 0}}}) {
    EXPECT_NEAR(glm::distance(l.pointAt(c.s), c.point), 0, 1e-3f) << c.s;
    EXPECT_NEAR(glm::distance(l.directionAt(c.s), c.dir), 0, 1e-5f) << c.s;
  }
  EXPECT_NEAR(glm::distance(l.rightAt(50), glm::vec3(1, 0, 0)), 0, 1e-5f) << "+x is right of +z";
  EXPECT_EQ(l.nextPointAt(50), 1);
  EXPECT_EQ(l.nextPointAt(399), 0);

  RacingLine open;
  open.set({{0, 0, 0}, {0, 0, 10}, {0, 0, 10}, {10, 0, 10}}, false);
  EXPECT_FLOAT_EQ(open.length(), 20) << "repeated points dropped";
  EXPECT_NEAR(glm::distance(open.pointAt(35), glm::vec3(10, 0, 10)), 0, 1e-4f) << "clamped at the end";
}

TEST(RacingLineTest, ProjectionKeepsToTheRidersOwnStretch) {
  // A hairpin: two legs 4 m apart.
  RacingLine l;
  l.set({{0, 0, 0}, {0, 0, 100}, {4, 0, 100}, {4, 0, 0}}, false);
  // It lies 2.1 m from the way out and 1.9 m from the way back, where the distance is 100 + 4 + 50
  // = 154.
  glm::vec3 between(2.1f, 0, 50);  // nearer the way back
  EXPECT_NEAR(l.project(between), 154, 0.5f);
  EXPECT_NEAR(l.project(between, 48, 30), 50, 0.5f) << "a rider on the way out stays there";
  EXPECT_NEAR(l.project({0, 0, -20}), 0, 1e-4f);
}

TEST(RacingLineTest, BendsLowerTheSpeedAheadOfThem) {
  RacingLine l = square();
  EXPECT_NEAR(l.curvatureAt(50), 0, 1e-5f);
  EXPECT_GT(l.curvatureAt(100), 0.05f) << "a right angle turned within 20 m";
  float far = l.speedLimit(10, 10, 8, 40, 200);
  float near = l.speedLimit(80, 10, 8, 40, 200);
  float corner = l.speedLimit(100, 10, 8, 40, 200);
  EXPECT_LT(near, far);
  EXPECT_LT(corner, near);
  // The speed v at which v * v * curvature equals the sideways acceleration of 10.
  EXPECT_NEAR(corner, std::sqrt(10 / l.curvatureAt(100)), 0.5f);
  EXPECT_FLOAT_EQ(l.speedLimit(50, 10, 8, 12, 20), 12) << "capped, nothing within the horizon";
}

}  // namespace
}  // namespace tc
