/*
 * Exercises MoveShaderOffset, which scrolls the texture offset of its renderer's material with
 * game time. It works on a copy, so other objects that share the material stay still.
 */
#include "game/world/MoveShaderOffset.h"

#include <memory>

#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"
#include "platform/view/MeshRenderer.h"

namespace tc::test {

using MoveShaderOffsetTest = SceneEffectsFixture;

TEST_F(MoveShaderOffsetTest, ScrollsItsOwnCopyAlongUByGameTime) {
  auto shared = std::make_shared<Material>();
  GameObject& road = make("road");
  road.addComponent<MeshRenderer>().setMaterial(shared);
  road.addComponent<MoveShaderOffset>();  // 0.5 widths a second
  GameObject& other = make("kerb");
  other.addComponent<MeshRenderer>().setMaterial(shared);
  seconds(2.0);
  const MeshRenderer* rend = road.getComponent<MeshRenderer>();
  // Set on the last fixed step, no later than the frame's game time.
  const float u = rend->material()->mainTextureOffset.x;
  // The offset can lag by one fixed step of 0.02 s, which at 0.5 widths a second is 0.01. After
  // about 2 s it is therefore close to -1.
  EXPECT_NEAR(u, -0.5f * static_cast<float>(Time::time()), 0.5f * 0.02f + 1e-4f);
  EXPECT_LT(u, -0.9f);
  EXPECT_EQ(rend->material()->mainTextureOffset.y, 0);
  // Both the shared material and the other renderer's reference to it must be untouched.
  EXPECT_EQ(shared->mainTextureOffset, glm::vec2(0));
  EXPECT_EQ(other.getComponent<MeshRenderer>()->material(), shared);
}

TEST_F(MoveShaderOffsetTest, WithoutRendererDoesNothing) {
  GameObject& o = make("bare");
  auto& m = o.addComponent<MoveShaderOffset>();
  seconds(0.5);
  EXPECT_EQ(m.rend, nullptr);
}

}  // namespace tc::test
