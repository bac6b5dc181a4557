/*
 * Rides a bike at half throttle at a 10 degree ramp and prints its motion and ground state for
 * frames past z = 16.
 */
#include "PackagesTestScene.h"
#include <cstdio>
namespace tc::test {
TEST_F(PackagesScene, Dbg) {
  const float slope = glm::radians(10.0f);
  // The centre is offset so that the top face meets the ground at about z = 19.9, leaving no step.
  wall({0, std::sin(slope) * 25.0f - std::cos(slope) * 0.5f, 20 + std::cos(slope) * 25.0f}, {10, 1, 50},
       {-10, 0, 0});
  auto& b = bike();
  b.setControls(0.5, 0);
  auto* rb = b.gameObject().getComponent<Rigidbody>();
  for (int i = 0; i < 200; ++i) {
    frames(1);
    if (b.transform().position().z > 16)
    printf("%d z=%.3f y=%.3f vz=%.3f vy=%.3f speed=%.2f g=%d h=%.3f p=%.2f fwdy=%.3f\n", i, b.transform().position().z, b.transform().position().y, rb->velocity().z, rb->velocity().y, b.speed(), b.handlingModel().ground().grounded, b.handlingModel().ground().height, b.handlingModel().ground().pitch, b.transform().forward().y);
  }
}
}
