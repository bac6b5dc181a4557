#include <gtest/gtest.h>

#include "PackagesTestScene.h"

namespace tc::test {
namespace {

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

TEST_F(BikeFollowCameraTest, SettlesBehindAndAboveTheBikeLookingAtItAndJumpsAfterAWarp) {
  b->setControls(0.5f, 0);
  seconds(6);
  glm::vec3 bikeAt = b->transform().position();
  glm::vec3 behind = bikeAt - glm::vec3(0, 0, cam->distance) + glm::vec3(0, cam->height, 0);
  // Following a bike at a steady 16 m/s, the easing trails by about v / damping.
  EXPECT_NEAR(camPos().x, behind.x, 0.05f);
  EXPECT_NEAR(camPos().y, behind.y, 0.05f);
  EXPECT_LT(camPos().z, behind.z);
  EXPECT_GT(camPos().z, behind.z - b->speed() / cam->damping - 1.0f);
  glm::vec3 toBike = glm::normalize(bikeAt + glm::vec3(0, 1, 0) - camPos());
  EXPECT_GT(glm::dot(cam->transform().forward(), toBike), 0.999f) << "looks at the rider";

  b->gameObject().getComponent<Rigidbody>()->teleport({500, 0, 500}, glm::quat(1, 0, 0, 0));
  b->resetMotion();
  b->setControls(0, 0);
  frames(1);
  EXPECT_LT(glm::distance(camPos(), glm::vec3(500, cam->height, 500 - cam->distance)), 0.5f);
}

TEST_F(BikeFollowCameraTest, EasesTheSameWayAtAnyFrameRate) {
  // The camera starts 10 m off and eases in; after 0.5 s it is as far along at 30 or 120 fps.
  glm::vec3 rest(0, cam->height, -cam->distance);
  float gap[2];
  int i = 0;
  for (double dt : {1.0 / 30, 1.0 / 120}) {
    cam->transform().setPosition(rest + glm::vec3(10, 0, 0));
    for (double t = 0; t < 0.5 - 1e-9; t += dt) engine->runFrame(dt);
    gap[i++] = glm::distance(camPos(), rest);
  }
  EXPECT_NEAR(gap[0], gap[1], 0.05f);
  EXPECT_LT(gap[0], 10.0f * 0.1f) << "most of the way there in half a second";
}

}  // namespace
}  // namespace tc::test
