#include "platform/packages/BikeHandling.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PackagesTestScene.h"

namespace tc::test {
namespace {

class BikeHandlingTest : public PackagesScene {
 protected:
  glm::vec3 pos() const { return b->transform().position(); }
  Rigidbody& body() const { return *b->gameObject().getComponent<Rigidbody>(); }
  void use(const BikeSpec& s) {
    b->topSpeed = s.topSpeed;
    b->acceleration = s.acceleration;
    b->braking = s.braking;
    b->handling = s.handling;
    b->maxLean = s.maxLean;
  }
  /// Full throttle until `speed` m/s; returns the seconds it took (or 60).
  double rideUpTo(float speed) {
    b->setControls(1, 0);
    for (int i = 0; i < 3600; ++i) {
      // Tested before the frame is run, so a bike already fast enough returns 0 and one that needs
      // 120 frames returns 2 s.
      if (b->speed() >= speed) return i / 60.0;
      frames(1);
    }
    return 60;
  }
  /// Full brake from the current speed; metres until stopped.
  float brakeToStop() {
    glm::vec3 from = pos();
    b->setControls(-1, 0);
    for (int i = 0; i < 1200 && b->speed() > 0; ++i) frames(1);
    // The brake is let go as soon as the bike stops, because holding it at a standstill would make
    // it back away.
    b->setControls(0, 0);
    return glm::distance(from, pos());
  }
  void SetUp() override {
    PackagesScene::SetUp();
    b = &bike();
  }
  BikeController* b = nullptr;
};

// Slowest and best bikes of the garage, as their scene fields would set them.
const BikeSpec kSlow{32.0f, 8.4f, 16.0f, 0.92f, 38.0f};
// The tests expect this one to need under 80 percent of the other's time to 25 m/s and of its
// braking distance.
const BikeSpec kBest{39.2f, 13.0f, 22.9f, 1.34f, 38.0f};

TEST_F(BikeHandlingTest, FullThrottleReachesTopSpeedAndRidesFlatOnTheGround) {
  use(kSlow);
  double t20 = rideUpTo(20);
  EXPECT_GT(t20, 2.0);
  EXPECT_LT(t20, 6.0);
  float lowest = 1e9f, highest = -1e9f;
  // Another 900 frames, 15 s, let the speed level off while the height is watched for bobbing.
  for (int i = 0; i < 900; ++i) {
    frames(1);
    lowest = std::min(lowest, pos().y);
    highest = std::max(highest, pos().y);
  }
  EXPECT_NEAR(b->speed(), kSlow.topSpeed, 0.3f);
  EXPECT_LE(b->speed(), kSlow.topSpeed);
  EXPECT_NEAR(glm::length(body().velocity()), kSlow.topSpeed, 0.5f) << "the body moves as fast as the bike";
  EXPECT_GE(lowest, -0.01f);
  EXPECT_LE(highest, 0.05f) << "no bobbing";
  EXPECT_NEAR(pos().x, 0.0f, 0.01f) << "straight ahead";
  EXPECT_GT(b->transform().up().y, 0.999f) << "upright on a straight";
}

TEST_F(BikeHandlingTest, ABetterBikePullsHarderGoesFasterAndStopsShorter) {
  use(kSlow);
  double slowTime = rideUpTo(25);
  float slowStop = brakeToStop();
  b->resetMotion();
  // Back to the start with the first heading, so both bikes ride the same stretch under the same
  // conditions.
  body().teleport({0, 0, 0}, glm::quat(1, 0, 0, 0));
  use(kBest);
  double bestTime = rideUpTo(25);
  float bestStop = brakeToStop();
  EXPECT_LT(bestTime, slowTime * 0.8);
  EXPECT_LT(bestStop, slowStop * 0.8);
  // From 25 m/s at full brake: about v² / 2a, never longer than that plus a little rolling.
  EXPECT_NEAR(slowStop, 25.0f * 25.0f / (2 * kSlow.braking), 2.5f);
  EXPECT_NEAR(bestStop, 25.0f * 25.0f / (2 * kBest.braking), 2.5f);
  // No bike here reaches 45 m/s, so this runs all 3600 frames and leaves the bike at its top
  // speed.
  rideUpTo(45);
  EXPECT_NEAR(b->speed(), kBest.topSpeed, 0.3f);
}

TEST_F(BikeHandlingTest, HoldingTheBrakeAtAStandstillBacksAwaySlowly) {
  b->setControls(-1, 0);
  seconds(4);
  EXPECT_LT(b->speed(), -1.0f);
  // Reverse speeds are negative, so the limit is a lower bound; the small term allows for
  // rounding.
  EXPECT_GE(b->speed(), -BikeHandling::kReverseSpeed - 1e-4f);
  EXPECT_LT(pos().z, -1.0f);
}

TEST_F(BikeHandlingTest, TurningLeansIntoTheBendWithoutTippingAndHoldsTheGrip) {
  use(kSlow);
  rideUpTo(18);
  b->setControls(18.0f / kSlow.topSpeed, 1);  // hold 18 m/s, full right
  // One second to roll into the bend, so that the extremes below describe steady circling.
  seconds(1);
  glm::vec3 a = pos();
  float minUp = 1;
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (int i = 0; i < 600; ++i) {
    frames(1);
    minUp = std::min(minUp, b->transform().up().y);
    lo = glm::min(lo, pos());
    hi = glm::max(hi, pos());
  }
  EXPECT_LT(b->lean(), -20.0f) << "a right turn leans right";
  EXPECT_GE(b->lean(), -kSlow.maxLean - 1e-3f);
  glm::vec3 f = b->transform().forward();
  // The heading turned a quarter to the right: for (0, 0, 1) it gives (1, 0, 0), which is +x.
  glm::vec3 rightOfHeading = glm::normalize(glm::vec3(f.z, 0, -f.x));
  EXPECT_GT(glm::dot(b->transform().up(), rightOfHeading), 0.3f) << "the top leans to the bike's right";
  // With a maxLean of 38 degrees the up vector may sink to cos 38°, about 0.79, and no lower.
  EXPECT_GT(minUp, std::cos(glm::radians(kSlow.maxLean)) - 0.01f) << "never further over than maxLean";
  // Circles of radius v² / grip (eased at speed); the rider goes round several times in 10 s.
  float radius = 18.0f * 18.0f / (BikeHandling::grip(kSlow) * BikeHandling::steerEase(b->stats(), 18.0f));
  // Once whole circles have been ridden, half the extent along either axis is the radius, wherever
  // the centre lies.
  EXPECT_NEAR((hi.x - lo.x) * 0.5f, radius, radius * 0.15f);
  EXPECT_NEAR((hi.z - lo.z) * 0.5f, radius, radius * 0.15f);
  EXPECT_GT(a.x, 0.0f) << "turned towards +x, the bike's right";
  // A leaning box stands on its corner: it is lifted, never sunk.
  EXPECT_GE(lo.y, -0.01f);
  EXPECT_LT(hi.y, 0.35f * std::sin(glm::radians(kSlow.maxLean)) + 0.05f);
}

TEST_F(BikeHandlingTest, AHeadOnHitStopsTheBikeWithoutLaunchingOrJammingIt) {
  // Slow enough that the rider stays on.
  wall({0, 1.5f, 40}, {20, 3, 1});
  b->setControls(10.0f / b->topSpeed, 0);
  float maxY = -1e9f, maxVy = -1e9f, fastestAfter = 0;
  bool hit = false;
  for (int i = 0; i < 600; ++i) {
    frames(1);
    maxY = std::max(maxY, pos().y);
    maxVy = std::max(maxVy, body().velocity().y);
    hit = hit || b->handlingModel().sinceHeadOn() < 0.1f;
    if (hit) fastestAfter = std::max(fastestAfter, std::abs(b->speed()));
  }
  EXPECT_TRUE(hit);
  EXPECT_LT(pos().z, 40.0f - 0.5f - 0.9f) << "did not pass through";
  EXPECT_GT(pos().z, 35.0f) << "reached the wall";
  EXPECT_LT(fastestAfter, 3.0f) << "the wall stopped it; throttle only nudges it back against it";
  EXPECT_LT(maxY, 0.1f);
  EXPECT_LE(maxVy, BikeHandling::kMaxRise + 0.1f);
  EXPECT_GT(b->transform().up().y, 0.999f);

  // Steering away with the throttle open rides off along the wall.
  b->setControls(1, -1);
  seconds(1.5);
  b->setControls(1, 0);
  seconds(1.5);
  EXPECT_LT(pos().x, -8.0f) << "turned left and got going";
  EXPECT_GT(b->speed(), 8.0f);
}

TEST_F(BikeHandlingTest, AGlancingHitTurnsAlongTheWall) {
  float x = 0;
  for (float angle : {10.0f, 30.0f}) {
    SCOPED_TRACE(angle);
    engine->destroy(b->gameObject());
    x += 500;
    b = &bike({x, 0, 0});
    // A long wall across the bike's path at `angle` degrees to it, leaning away to the left.
    wall({x, 1.5f, 80}, {1, 3, 400}, {0, -angle, 0});
    rideUpTo(20);
    b->setControls(20.0f / b->topSpeed, 0);
    float before = b->speed();
    for (int i = 0; i < 600 && std::abs(b->transform().forward().x) < 0.01f; ++i) {
      before = b->speed();
      frames(1);
    }
    frames(5);
    glm::vec3 along(std::sin(glm::radians(-angle)), 0, std::cos(glm::radians(-angle)));
    EXPECT_GT(glm::dot(b->transform().forward(), along), 0.98f) << "turned along the wall";
    EXPECT_GT(before, 18.0f);
    EXPECT_LT(pos().y, 0.1f);
  }
}

// Each wall contact: the speed it keeps by angle and speed, the knock it makes, whether it throws
// the rider off, and that a thrown rider is back on the bike after a while.
TEST_F(BikeHandlingTest, WallContactsCostSpeedByAngleAndSpeedKnockAndThrowOnHardHits) {
  struct Case {
    float angle, speed;
    float keptMin, keptMax;
    bool thrown;
  };
  const Case cases[] = {
      {8, 20, 0.85f, 1.0f, false},    // a shallow scrape costs a little
      {8, 38, 0.80f, 0.97f, false},   // even at top speed
      {30, 15, 0.30f, 0.60f, false},  // 30 degrees costs about half
      {30, 30, 0.20f, 0.50f, true},   // and throws the rider off at speed
      {90, 10, 0.0f, 0.05f, false},   // head-on stops the bike
      {90, 25, 0.0f, 0.05f, true},    // and throws at speed
  };
  float x = -1800;  // each case on its own stretch of the 4 km ground
  float lastVolume = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " degrees at " << c.speed << " m/s");
    engine->destroy(b->gameObject());
    x += 500;
    b = &bike({x, 0, 0});
    b->topSpeed = 42;
    b->acceleration = 20;
    wall({x, 1.5f, 80}, {1, 3, 400}, {0, -c.angle, 0});
    rideUpTo(c.speed);
    b->setControls(c.speed / b->topSpeed, 0);
    float before = b->speed();
    int i = 0;
    for (; i < 900 && b->handlingModel().impacts() == 0; ++i) {
      before = b->speed();
      frames(1);
    }
    ASSERT_LT(i, 900) << "reached the wall; at " << pos().x << " " << pos().z << " going " << b->speed();
    EXPECT_NEAR(before, c.speed, 1.0f);
    float kept = std::max(0.0f, b->speed()) / before;
    EXPECT_GE(kept, c.keptMin);
    EXPECT_LE(kept, c.keptMax);
    EXPECT_EQ(b->knocks(), 1) << "a knock was played";
    if (c.angle == 90) {
      EXPECT_GT(b->lastKnockVolume(), lastVolume) << "the harder head-on hit is louder";
      lastVolume = b->lastKnockVolume();
    }
    frames(2);
    EXPECT_EQ(b->thrown(), c.thrown);
    EXPECT_EQ(b->crashState().active(), c.thrown) << "a thrown rider falls";
    if (c.thrown) {
      seconds(b->thrownSeconds + 0.2);
      EXPECT_FALSE(b->thrown()) << "back on the bike";
      EXPECT_FALSE(b->crashState().active());
      EXPECT_GT(b->transform().up().y, 0.99f) << "upright again";
    }
  }
}

TEST_F(BikeHandlingTest, RunningUpBehindASlowerRiderSlowsTheBikeInsteadOfPushingThrough) {
  GameObject& line = path({{0, 0, 0}, {0, 0, 1000}});
  GameObject& r = vehicle("rival", {0, 0, 25});
  auto& slow = r.addComponent<CarController>();
  slow.path = &line;
  slow.topSpeed = 8;
  slow.canBeControlled = true;
  b->setControls(1, 0);
  float closest = 1e9f;
  for (int i = 0; i < 600; ++i) {
    frames(1);
    // The gap between the two origins along z, kept at its smallest, so a brief overlap would show
    // as well.
    closest = std::min(closest, r.transform().position().z - pos().z);
  }
  EXPECT_GT(closest, 1.5f) << "never into it";
  // The throttle stays fully open throughout, so it has to be the slower rider ahead that holds
  // the speed down.
  EXPECT_LT(b->speed(), slow.speed() + 3.0f) << "held back to its pace";
}

TEST_F(BikeHandlingTest, SteeringEasesWithSpeed) {
  // Full lock at walking pace turns on the tightest circle.
  rideUpTo(2.0f);
  b->setControls(2.0f / b->topSpeed, 1);
  seconds(1);
  // Turning rate is speed divided by radius, so the expected rate at 2 m/s is 2 / kMinRadius.
  EXPECT_NEAR(b->handlingModel().yawRate(), 2.0f / BikeHandling::kMinRadius, 0.05f);

  // A 0.3 s tap at speed moves the bike over by a lane, not across the road.
  auto tap = [&](float speed) {
    b->gameObject().getComponent<Rigidbody>()->teleport({0, 0, 0}, glm::quat(1, 0, 0, 0));
    // Puts the bike straight at the wanted speed after the teleport, so each tap starts alike and
    // needs no long run-up.
    b->restartAt(speed);
    b->setControls(speed / b->topSpeed, 0);
    seconds(0.5);
    float x0 = pos().x;
    b->setControls(speed / b->topSpeed, 1);
    seconds(0.3);
    b->setControls(speed / b->topSpeed, 0);
    // The bike rides on after the tap, so the sideways distance includes what its changed heading
    // still adds.
    seconds(0.9);
    return pos().x - x0;
  };
  float atTop = tap(b->topSpeed * 0.95f), atTwenty = tap(20.0f);
  EXPECT_GT(atTop, 0.3f) << "it still answers";
  EXPECT_LT(atTop, 3.5f);
  EXPECT_LT(atTwenty, 4.0f);
}

TEST_F(BikeHandlingTest, RidesUpASlopeNoseUpAndStaysOnIt) {
  // A 10 degree ramp rising towards +z from z = 20.
  const float slope = glm::radians(10.0f);
  // The centre goes half the 50 m length up the slope and about half the thickness below its
  // surface, which puts the foot of the ramp near z = 20.
  wall({0, std::sin(slope) * 25.0f - std::cos(slope) * 0.5f, 20 + std::cos(slope) * 25.0f}, {10, 1, 50},
       {-10, 0, 0});
  b->setControls(0.5f, 0);
  for (int i = 0; i < 600 && pos().z < 35; ++i) frames(1);
  ASSERT_GE(pos().z, 35.0f);
  // Height of the ramp under the bike: at z = 35 it is 15 * tan 10°, about 2.6 m.
  float surface = (pos().z - 20) * std::tan(slope);
  EXPECT_NEAR(pos().y, surface, 0.15f);
  // A nose in line with the slope points up by sin 10°, about 0.17.
  EXPECT_GT(b->transform().forward().y, 0.1f) << "nose up along the slope";
}

TEST_F(BikeHandlingTest, AKinematicBodyHoldsTheBikeStill) {
  body().setKinematic(true);
  // Full throttle and full lock, so that standing still cannot be put down to missing input.
  b->setControls(1, 1);
  seconds(2);
  EXPECT_EQ(b->speed(), 0.0f);
  EXPECT_LT(glm::length(pos()), 1e-4f);
}

TEST_F(BikeHandlingTest, RightBehindARivalTheBikeIsTowedAFewPercentFaster) {
  GameObject& line = path({{0, 0, 0}, {0, 0, 4000}});
  GameObject& r = vehicle("rival", {0, 0, 12});
  auto& ahead = r.addComponent<CarController>();
  ahead.path = &line;
  ahead.topSpeed = 36;
  ahead.skill = 1;
  ahead.acceleration = 9;
  ahead.canBeControlled = true;
  b->setControls(1, 0);
  float fastest = 0, mostTow = 0;
  for (int i = 0; i < 60 * 20; ++i) {
    frames(1);
    fastest = std::max(fastest, b->speed());
    mostTow = std::max(mostTow, b->tow());
  }
  EXPECT_GT(mostTow, 0.3f);
  EXPECT_GT(fastest, b->topSpeed + 0.5f) << "towed past its own top speed";
  EXPECT_LE(fastest, b->topSpeed * 1.05f + 0.01f) << "by a few percent at most";
  // Alone, never past its top speed (the other tests ride alone).
  EXPECT_EQ(b->tow() > 0, r.transform().position().z - pos().z < 20.0f);
}

}  // namespace
}  // namespace tc::test
