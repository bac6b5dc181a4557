#include "platform/render/InstanceBatcher.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Camera.h"

namespace tc {
namespace {

glm::mat4 at(float x, float y, float z) {
  return glm::translate(glm::mat4(1.0f), {x, y, z});
}

/// A camera at the origin looking along +Z, with meshes 1..3 of radius 1 and textures named
/// "a" (id 7) and "b" (id 8).
class InstanceBatcherTest : public ::testing::Test {
 protected:
  InstanceBatcherTest() {
    FrameParams p;
    list_.beginScene(p);
    viewProj_ = cameraProjection(p.camera, 16.0f / 9.0f) * cameraView(p.camera);
    for (int i = 0; i < 4; ++i) bounds_.push_back({glm::vec3(0.0f), 1.0f, 12, i > 0});
  }

  void build() {
    textures_ = {TextureId{}};
    for (size_t i = 1; i < list_.textureNames().size(); ++i)
      textures_.push_back(TextureId{list_.textureNames()[i] == "a" ? 7u : 8u});
    batcher_.build(list_.draws(), viewProj_, glm::vec3(0.0f), bounds_, textures_);
  }

  Material mat(const char* texture = "", bool transparent = false) {
    Material m;
    m.texture = texture;
    m.transparent = transparent;
    return m;
  }

  RenderList list_;
  glm::mat4 viewProj_;
  std::vector<MeshBounds> bounds_;
  std::vector<TextureId> textures_;
  InstanceBatcher batcher_;
};

TEST_F(InstanceBatcherTest, GroupsRepeatedMeshAndTextureKeepingQueueOrder) {
  // Interleaved: mesh 1/"a", mesh 2, mesh 1/"a", mesh 1/"b", mesh 2, mesh 1/"a".
  const struct {
    uint32_t mesh;
    const char* texture;
  } queue[] = {{1, "a"}, {2, ""}, {1, "a"}, {1, "b"}, {2, ""}, {1, "a"}};
  for (int i = 0; i < 6; ++i) {
    Material m = mat(queue[i].texture);
    m.color = glm::vec4(static_cast<float>(i));  // tags each draw
    list_.draw(MeshId{queue[i].mesh}, m, at(0, 0, 10));
  }
  build();
  ASSERT_EQ(batcher_.batches().size(), 3u);
  std::vector<std::vector<int>> tags;
  for (const Batch& b : batcher_.batches()) {
    tags.emplace_back();
    for (uint32_t i = 0; i < b.count; ++i)
      tags.back().push_back(static_cast<int>(batcher_.instances()[b.first + i].color.x));
  }
  // Textured groups first (a road drawn before the ground it covers), the untextured one last.
  EXPECT_EQ(tags, (std::vector<std::vector<int>>{{0, 2, 5}, {3}, {1, 4}}));
  EXPECT_EQ(batcher_.batches()[0].texture, TextureId{7});
  EXPECT_EQ(batcher_.batches()[1].texture, TextureId{8});
  EXPECT_EQ(batcher_.batches()[2].texture, TextureId{});
}

TEST_F(InstanceBatcherTest, OpaqueGroupsRunNearToFar) {
  for (float z : {30.0f, 10.0f, 20.0f, 10.0f}) list_.draw(MeshId{1}, mat(), at(0, 0, z));
  list_.draw(MeshId{1}, mat(), glm::scale(at(0, 0, 40), {-1, 1, 1}));  // mirrored opaque stays opaque
  list_.draw(MeshId{1}, mat("", true), at(0, 0, 50));
  build();
  std::vector<float> order;
  for (const InstanceData& i : batcher_.instances()) order.push_back(i.model[3].z);
  EXPECT_EQ(order, (std::vector<float>{10, 10, 20, 30, 40, 50}));
  ASSERT_EQ(batcher_.batches().size(), 3u);
  EXPECT_EQ(batcher_.batches()[1].flags, Batch::kMirrored);
}

// What stands in front goes first so depth testing hides what is behind it: small things (a
// bike on the road), then the textured road, then larger untextured things up to the ground.
TEST_F(InstanceBatcherTest, SmallThingsFirstThenTexturedThenTheRestBySize) {
  bounds_[2].radius = 150.0f;                                                // a ground cell
  bounds_[3].radius = 40.0f;                                                 // a cell of scenery
  bounds_.push_back({glm::vec3(0.0f), 500.0f, 12, true});                    // mesh 4: the road
  list_.draw(MeshId{2}, mat(), at(0, 0, 60));                                // ground
  list_.draw(MeshId{4}, mat("a"), at(0, 0, 20));                             // road
  list_.draw(MeshId{3}, mat(), at(0, 0, 80));                                // scenery
  list_.draw(MeshId{1}, mat(), at(0, 0, 30));                                // a bike
  list_.draw(MeshId{1}, mat(), glm::scale(at(0, 0, 90), glm::vec3(20.0f)));  // scaled up: large
  build();
  std::vector<float> order;
  for (const InstanceData& i : batcher_.instances()) order.push_back(i.model[3].z);
  EXPECT_EQ(order, (std::vector<float>{30, 20, 90, 80, 60}));
}

TEST_F(InstanceBatcherTest, TransparentDrawsComeLastFarToNear) {
  list_.draw(MeshId{1}, mat("", true), at(0, 0, 5));
  list_.draw(MeshId{1}, mat(), at(0, 0, 50));
  list_.draw(MeshId{1}, mat("", true), at(0, 0, 40));
  list_.draw(MeshId{2}, mat("", true), at(0, 0, 20));
  build();
  const auto& b = batcher_.batches();
  ASSERT_EQ(b.size(), 4u);
  EXPECT_FALSE(b[0].flags & Batch::kTransparent);
  std::vector<float> depths;
  for (size_t i = 1; i < b.size(); ++i) {
    EXPECT_TRUE(b[i].flags & Batch::kTransparent);
    depths.push_back(batcher_.instances()[b[i].first].model[3].z);
  }
  EXPECT_EQ(depths, (std::vector<float>{40, 20, 5}));
}

TEST_F(InstanceBatcherTest, CullsOutOfViewAndSkipsUnknownMeshes) {
  list_.draw(MeshId{1}, mat(), at(0, 0, 10));     // in view
  list_.draw(MeshId{1}, mat(), at(0, 0, -10));    // behind the camera
  list_.draw(MeshId{1}, mat(), at(500, 0, 10));   // far to the right
  list_.draw(MeshId{1}, mat(), at(0, 0, 5000));   // past the far plane
  list_.draw(MeshId{1}, mat(), at(0, 0, -0.5f));  // behind, but its sphere reaches into view
  list_.draw(MeshId{0}, mat(), at(0, 0, 10));     // ignored by the list already
  list_.draw(MeshId{3}, mat(), at(0, 0, 10));
  list_.draw(MeshId{99}, mat(), at(0, 0, 10));
  bounds_[3].alive = false;  // destroyed
  build();
  EXPECT_EQ(batcher_.instances().size(), 2u);
  EXPECT_EQ(batcher_.culled(), 3);
}

TEST_F(InstanceBatcherTest, BigScaleKeepsAnOffCentreMeshInView) {
  // Centre 30 m to the side, outside a 60-degree view at 10 m, but scaled to a 40 m radius.
  list_.draw(MeshId{1}, mat(), glm::scale(at(30, 0, 10), glm::vec3(40.0f)));
  build();
  EXPECT_EQ(batcher_.instances().size(), 1u);
}

TEST_F(InstanceBatcherTest, MirroredInstancesGetTheirOwnBatch) {
  list_.draw(MeshId{1}, mat(), at(0, 0, 10));
  list_.draw(MeshId{1}, mat(), glm::scale(at(0, 0, 10), {-1, 1, 1}));
  list_.draw(MeshId{1}, mat(), glm::scale(at(0, 0, 10), {-1, -1, 1}));  // two flips: a rotation
  build();
  ASSERT_EQ(batcher_.batches().size(), 2u);
  EXPECT_EQ(batcher_.batches()[0].count, 2u);
  EXPECT_TRUE(batcher_.batches()[1].flags & Batch::kMirrored);
}

TEST(RenderList, ClearKeepsStorageAndTextureNames) {
  RenderList list;
  Material m;
  m.texture = "content/images/a-rather-long-texture-name.png";
  list.draw(MeshId{1}, m, glm::mat4(1.0f));  // no scene yet: ignored
  EXPECT_TRUE(list.draws().empty());
  auto fill = [&] {
    list.beginScene({});
    for (int i = 0; i < 100; ++i) list.draw(MeshId{1}, m, glm::mat4(1.0f));
    list.endScene();
    list.draw(MeshId{1}, m, glm::mat4(1.0f));  // after endScene: ignored
    list.drawText("Lap 1/3", 10, 10, 24, glm::vec4(1.0f));
  };
  fill();
  ASSERT_EQ(list.draws().size(), 100u);
  EXPECT_EQ(list.draws()[0].texture, 1u);
  EXPECT_EQ(list.textureNames()[1], m.texture);
  const auto* drawData = list.draws().data();
  list.clear();
  EXPECT_TRUE(list.draws().empty() && list.scenes().empty() && list.ui().empty());
  fill();
  EXPECT_EQ(list.draws().data(), drawData);
  EXPECT_EQ(list.textureNames().size(), 2u);
  EXPECT_EQ(list.text(list.ui()[0]), "Lap 1/3");
}

TEST(Camera, GameAxesMapToScreenAxes) {
  CameraParams cam;
  cam.position = {0, 2, -10};
  const glm::mat4 view = cameraView(cam);
  // A point ahead (+Z) and to the right (+X) of the camera: in front (-Z in GL eye space) and right.
  const glm::vec4 eye = view * glm::vec4(1, 3, -5, 1);
  EXPECT_NEAR(eye.x, 1, 1e-5);
  EXPECT_NEAR(eye.y, 1, 1e-5);
  EXPECT_NEAR(eye.z, -5, 1e-5);
  // Turned 90 degrees to the right (yaw about +Y), the camera looks along +X.
  cam.position = glm::vec3(0.0f);
  cam.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  const glm::vec4 ahead = cameraView(cam) * glm::vec4(10, 0, 0, 1);
  EXPECT_NEAR(ahead.x, 0, 1e-4);
  EXPECT_NEAR(ahead.z, -10, 1e-4);
  const glm::mat4 fixed(2.0f);
  cam.view = fixed;
  EXPECT_EQ(cameraView(cam), fixed);
}

}  // namespace
}  // namespace tc
