/*
 * Rides a bike with a BikeFollowCamera behind it and compares the camera's place, heading and
 * field of view with those worked out from the bike. The camera follows through its `target`
 * pointer and moves as frames are run, so each test sets controls, steps time and then reads both.
 * The tests cover steady following, corners, warps, shakes and widening with speed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "PackagesTestScene.h"

namespace tc::test {
namespace {

// `b` and `cam` are set in SetUp after the base has made the scene. A test that replaces the bike
// must update both `b` and the camera's target.
class BikeFollowCameraTest : public PackagesScene {
 protected:
  void SetUp() override {
    PackagesScene::SetUp();
    b = &bike();
    GameObject& c = scene->createObject("mainCam");
    cam = &c.addComponent<BikeFollowCamera>();
    cam->target = &b->gameObject();
  }
  glm::vec3 camPos() const { return cam->transform().position(); }
  BikeController* b = nullptr;
  BikeFollowCamera* cam = nullptr;
};

TEST_F(BikeFollowCameraTest, KeepsTheBikeAtOneDistanceAtAnySpeedLookingAtItAndJumpsAfterAWarp) {
  // From walking pace to top speed the camera stays exactly behind and above the bike.
  for (float throttle : {0.1f, 1.0f}) {
    b->setControls(throttle, 0);
    seconds(6);
    glm::vec3 bikeAt = b->transform().position();
    // The bike rides straight along +z, so behind it is simply -z.
    glm::vec3 behind = bikeAt - glm::vec3(0, 0, cam->distance) + glm::vec3(0, cam->height, 0);
    EXPECT_LT(glm::distance(camPos(), behind), 0.01f) << "at " << b->speed() << " m/s";
    glm::vec3 toBike = glm::normalize(bikeAt + glm::vec3(0, 1, 0) - camPos());
    EXPECT_GT(glm::dot(cam->transform().forward(), toBike), 0.999f) << "looks at the rider";
  }

  // The bike jumps far away in one step. After one frame the camera must already be behind it, not
  // on its way there.
  b->gameObject().getComponent<Rigidbody>()->teleport({500, 0, 500}, glm::quat(1, 0, 0, 0));
  b->resetMotion();
  b->setControls(0, 0);
  frames(1);
  EXPECT_LT(glm::distance(camPos(), glm::vec3(500, cam->height, 500 - cam->distance)), 0.5f);
}

TEST_F(BikeFollowCameraTest, SwingsIntoACornerWithTheBike) {
  b->setControls(0.5f, 0);
  seconds(3);
  b->setControls(0.5f, 1);
  float led = 0;
  for (int i = 0; i < 120; ++i) {
    frames(1);
    glm::vec3 f = b->transform().forward();
    // Heading 0 looks along +z and grows towards +x, the bike's right.
    float bikeYaw = std::atan2(f.x, f.z);
    // Right turns raise the heading: a camera that leads is ahead of the bike's heading.
    led = std::max(led, cam->heading() - bikeYaw);
    glm::vec3 flat = b->transform().position() - camPos();
    flat.y = 0;
    EXPECT_NEAR(glm::length(flat), cam->distance, 0.01f);
  }
  EXPECT_GT(led, 0.05f) << "the view turns ahead of the bike, not after it";
}

TEST_F(BikeFollowCameraTest, EasesItsHeadingTheSameWayAtAnyFrameRate) {
  // The angle still left to turn after half a second, one entry per frame rate.
  float gap[2];
  int i = 0;
  for (double dt : {1.0 / 30, 1.0 / 120}) {
    b->gameObject().getComponent<Rigidbody>()->teleport({0, 0, 0}, glm::quat(1, 0, 0, 0));
    // Lets the camera settle behind the bike at heading 0, so both rates start from the same
    // state.
    seconds(3);
    // The bike turns a quarter round at once; after 0.5 s the camera has swung as far at 30 or
    // 120 fps.
    b->gameObject().getComponent<Rigidbody>()->teleport({0, 0, 0},
                                                        glm::angleAxis(1.5708f, glm::vec3(0, 1, 0)));
    // 15 steps at 30 fps, 60 at 120 fps. The small margin keeps rounding in the sum from adding
    // one more step.
    for (double t = 0; t < 0.5 - 1e-9; t += dt) engine->runFrame(dt);
    gap[i++] = std::abs(1.5708f - cam->heading());
  }
  EXPECT_NEAR(gap[0], gap[1], 0.02f);
  EXPECT_LT(gap[0], 1.5708f * 0.1f) << "most of the way round in half a second";
}

TEST_F(BikeFollowCameraTest, ACrashShakesTheViewBriefly) {
  b->setControls(0.5f, 0);
  seconds(2);
  auto offRest = [&] {
    glm::vec3 f = b->transform().forward();
    // Only the heading counts: a bike that pitches or tips would otherwise tilt the resting place.
    f.y = 0;
    glm::vec3 rest =
        b->transform().position() - glm::normalize(f) * cam->distance + glm::vec3(0, cam->height, 0);
    return glm::distance(camPos(), rest);
  };
  EXPECT_LT(offRest(), 0.01f);
  b->setCrash(true);
  float most = 0;
  for (int i = 0; i < 20; ++i) {
    frames(1);
    most = std::max(most, offRest());
  }
  EXPECT_GT(most, 0.1f) << "shakes";
  seconds(1);
  EXPECT_LT(offRest(), 0.01f) << "and settles";
}

TEST_F(BikeFollowCameraTest, AKnockOnAWallJoltsTheViewByHowHardItWas) {
  // A glancing scrape, then a head-on hit slow enough that the rider stays on.
  auto jolt = [&](float angle, float speed, float x) {
    // Each run gets a new bike, so its knock count starts at 0. The camera must be given the new
    // one, as the old target is destroyed.
    engine->destroy(b->gameObject());
    b = &bike({x, 0, 0});
    cam->target = &b->gameObject();
    wall({x, 1.5f, 60}, {1, 3, 400}, {0, -angle, 0});
    // Throttle as a share of top speed holds the bike near `speed`.
    b->setControls(speed / b->topSpeed, 0);
    seconds(1);
    float most = 0;
    for (int i = 0; i < 600 && b->knocks() == 0; ++i) frames(1);
    EXPECT_EQ(b->knocks(), 1);
    glm::vec3 last = camPos();
    for (int i = 0; i < 20; ++i) {
      frames(1);
      // The camera's own following moves it smoothly; a jolt moves it back and forth.
      glm::vec3 now = camPos();
      // On flat ground the following leaves the height alone, so the vertical step per frame shows
      // the jolt.
      most = std::max(most, std::abs(glm::dot(now - last, glm::vec3(0, 1, 0))));
      last = now;
    }
    return most;
  };
  // The runs are 600 m apart, which keeps the 400 m walls from reaching each other.
  float scrape = jolt(20, 12, -300);
  float hit = jolt(90, 11, 300);
  EXPECT_GT(scrape, 0.005f) << "a scrape jolts a little";
  EXPECT_GT(hit, scrape * 1.1f) << "a hard hit more";
}

TEST_F(BikeFollowCameraTest, TheViewWidensWithSpeed) {
  EXPECT_EQ(cam->fieldOfViewGain(), 0.0f);
  b->setControls(0.5f, 0);
  seconds(6);
  float half = cam->fieldOfViewGain();
  b->setControls(1, 0);
  seconds(10);
  float top = cam->fieldOfViewGain();
  // Half speed gives 0.5² = 0.25 of the full widening.
  EXPECT_NEAR(half, cam->widenAtTop * 0.25f, 0.5f) << "by the square of the speed";
  EXPECT_NEAR(top, cam->widenAtTop, 0.5f);
  b->setControls(-1, 0);
  seconds(5);
  EXPECT_LT(cam->fieldOfViewGain(), 0.5f) << "and narrows again when it stops";
}

}  // namespace
}  // namespace tc::test
