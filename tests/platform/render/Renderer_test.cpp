/*
 * Draws small scenes offscreen and judges them by the pixels read back and by the renderer's
 * counts for the last frame. Tests create meshes first, then queue draws between beginFrame and
 * endFrame, and read pixels and stats only after endFrame, when the picture is complete. Frames
 * take a scene directly, hold several scenes with viewports of their own, or carry 2D alone; one
 * test records a RenderList and renders it twice. Most expected colours follow from simple sums
 * over the scene's light, fog and sky settings, so a change to those rules shows up here as a
 * number out of range.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <utility>

#include "platform/render/Camera.h"
#include "platform/render/MeshGen.h"
#include "platform/render/TextureGen.h"
#include "support/RenderTestUtil.h"

namespace tc::test {
namespace {

// Sets the colour alone, so the material stays lit, opaque and untextured until a caller changes
// those fields on the copy it gets back.
Material colored(const glm::vec4& color) {
  Material m;
  m.color = color;
  return m;
}

TEST_F(RendererTest, RedBoxInFrontShowsRedAtTheCentreAndSkyAtTheTop) {
  const MeshId box = renderer_->createMesh(meshgen::box({1, 1, 1}));
  ASSERT_TRUE(box);
  const FrameParams scene = plainScene();
  renderer_->beginFrame(scene);
  renderer_->draw(box, colored({1, 0, 0, 1}), placed({0, 0, 4}));
  renderer_->endFrame();
  const Pixels px = pixels();
  const glm::vec3 c = px.centre();
  // The box is shaded, so red gets only a lower bound; green and blue stay near zero because light
  // is multiplied by the material's colour and cannot add what the colour lacks.
  EXPECT_GT(c.r, 0.3f);
  EXPECT_LT(c.g, 0.02f);
  EXPECT_LT(c.b, 0.02f);
  // 30 degrees up at the top of the middle column: past where the top colour is reached.
  EXPECT_TRUE(near(px.at(kWidth / 2, 0), scene.skyTop, 0.02f)) << px.at(kWidth / 2, 0).r;
  // The bottom row looks below the horizon, where the blend is held at zero and the sky keeps its
  // bottom colour.
  EXPECT_TRUE(near(px.at(5, kHeight - 1), scene.skyBottom, 0.02f));
  EXPECT_EQ(renderer_->stats().instances, 1);
  // The sky goes by direction: the horizon colour at eye level, blending upwards.
  EXPECT_TRUE(near(px.at(5, kHeight / 2), scene.skyBottom, 0.02f));
  // With 180 rows this is row 68, whose direction has a y of about 0.1. The blend reaches the top
  // colour at 0.26, so this pixel is a bit over a third of the way there.
  const glm::vec3 above = px.at(5, kHeight / 2 - kHeight / 8);  // 6 degrees up, at the side
  EXPECT_GT(above.b, 0.2f);
  EXPECT_LT(above.b, 0.8f);
  // In fog, the horizon's colour reaches up to the skyline: 40 m at the fog's end of 200 m.
  FrameParams fogged = scene;
  // The skyline lifts the start of the blend to 40 / 200 = 0.2. The side pixel at about 0.1 falls
  // below it and keeps the horizon's colour, while the top pixel at about 0.5 gives (0.5 - 0.2) /
  // 0.26, which is over 1 and stays the top colour.
  fogged.fogStart = 50.0f;
  fogged.fogEnd = 200.0f;
  fogged.skylineHeight = 40.0f;
  renderer_->beginFrame(fogged);
  renderer_->endFrame();
  EXPECT_TRUE(near(pixels().at(5, kHeight / 2 - kHeight / 8), scene.skyBottom, 0.02f));
  EXPECT_TRUE(near(pixels().at(kWidth / 2, 0), scene.skyTop, 0.02f));
}

// Only the rows that can look above the skyline are drawn; the rest keep the horizon's colour
// the scene was cleared to. Every pixel must still be the sky of its own direction, whatever the
// camera's pitch and roll.
TEST_F(RendererTest, SkyIsItsDirectionsColourOnEveryPixelAtAnyPitchAndRoll) {
  // One camera pose. A skyline of 0 leaves the scene's fog settings as plainScene made them, and
  // the name is printed when a case fails.
  struct Case {
    const char* name;
    float pitchUp, roll, skyline;  // degrees, degrees, metres at a fog's end of 200 m
  };
  // The poses put the horizon level, slanted, upside down and out of view. In both downward cases
  // no direction rises above the haze of 0.2, so the whole picture must be the horizon's colour;
  // upside down, the blend has to appear in the lower rows instead.
  const Case cases[] = {{"level", 0, 0, 0},
                        {"level in fog", 0, 0, 40},
                        {"rolled", 0, 25, 0},
                        {"rolled in fog", 5, -30, 40},
                        {"looking up", 40, 10, 40},
                        {"looking down", -25, 0, 40},
                        {"straight down", -89, 0, 40},
                        {"upside down", 0, 180, 0}};
  for (const Case& c : cases) {
    FrameParams scene = plainScene();
    if (c.skyline > 0) {
      scene.fogStart = 50.0f;
      scene.fogEnd = 200.0f;
      scene.skylineHeight = c.skyline;
    }
    // The camera looks along +Z with Y up, and a positive turn about X tips that view downwards,
    // hence the minus. The right-hand factor acts first, so the pitch is applied and then the roll
    // turns the result about the world's Z axis.
    scene.camera.rotation = glm::angleAxis(glm::radians(c.roll), glm::vec3(0, 0, 1)) *
                            glm::angleAxis(glm::radians(-c.pitchUp), glm::vec3(1, 0, 0));
    renderer_->beginFrame(scene);
    renderer_->endFrame();
    const Pixels px = pixels();
    CameraParams camera = scene.camera;
    if (c.skyline > 0) camera.farPlane = scene.fogEnd;
    // Undoes projection and view together, so that a pixel's place on the screen can be turned
    // back into a direction in the world, independently of how the renderer finds it.
    const glm::mat4 inverse =
        glm::inverse(cameraProjection(camera, static_cast<float>(kWidth) / static_cast<float>(kHeight)) *
                     cameraView(camera));
    const float haze = c.skyline > 0 ? c.skyline / scene.fogEnd : 0.0f;
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Samples the pixel's centre, hence the added half. Rows count downwards while clip space
        // points up, so y is flipped: row 0 of 180 becomes 1 - 0.5 / 180 * 2, about 0.994.
        const glm::vec2 ndc((static_cast<float>(x) + 0.5f) / kWidth * 2.0f - 1.0f,
                            1.0f - (static_cast<float>(y) + 0.5f) / kHeight * 2.0f);
        // Two points on the pixel's ray, at the far and near ends of clip depth. Each must be
        // divided by its w before they are subtracted; the difference then no longer depends on
        // where the camera stands.
        const glm::vec4 far = inverse * glm::vec4(ndc, 1.0f, 1.0f);
        const glm::vec4 near4 = inverse * glm::vec4(ndc, -1.0f, 1.0f);
        const glm::vec3 dir = glm::normalize(glm::vec3(far) / far.w - glm::vec3(near4) / near4.w);
        // The reference formula for the sky. With a haze of 0.2, a direction whose y is 0.33 gives
        // 0.13 / 0.26 and so an even mix; anything at or below the haze clamps to the bottom
        // colour.
        const glm::vec3 want =
            glm::mix(scene.skyBottom, scene.skyTop, std::clamp((dir.y - haze) / 0.26f, 0.0f, 1.0f));
        // Allows three steps of an 8-bit channel for rounding. Wrong pixels are counted rather
        // than reported singly, so a broken case gives one message with its total.
        wrong += !near(px.at(x, y), want, 3.0f / 255.0f);
      }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST_F(RendererTest, SunLightsFacesTurnedTowardsIt) {
  const MeshId quad = renderer_->createMesh(meshgen::quad(2, 2));
  FrameParams scene = plainScene();
  // Ambient and sun add up to exactly 1, so a white face lit head-on reads 1.0, and one that gets
  // no sun reads 0.2.
  scene.ambient = glm::vec3(0.2f);
  scene.sunColor = glm::vec3(0.8f);
  // Changes the captured scene, so each call sets the sun anew. The direction is the way the light
  // travels, not the way to the sun.
  auto brightness = [&](const glm::vec3& sun, bool unlit) {
    scene.sunDirection = sun;
    Material m = colored({1, 1, 1, 1});
    m.unlit = unlit;
    renderer_->beginFrame(scene);
    renderer_->draw(quad, m, placed({0, 0, 3}));
    renderer_->endFrame();
    return pixels().centre().r;
  };
  // The quad faces the camera (-Z): light travelling +Z hits it full on.
  EXPECT_NEAR(brightness({0, 0, 1}, false), 1.0f, 0.01f);
  EXPECT_NEAR(brightness({0, 0, -1}, false), 0.2f, 0.01f);  // lit from behind: ambient only
  // The same light from behind, but unlit: the material's colour must come through whole, without
  // the drop to ambient.
  EXPECT_NEAR(brightness({0, 0, -1}, true), 1.0f, 0.01f);
}

TEST_F(RendererTest, FogTurnsFarObjectsToTheFogColour) {
  const MeshId box = renderer_->createMesh(meshgen::box({1, 1, 1}));
  FrameParams scene = plainScene();
  scene.fogColor = {0.25f, 0.25f, 0.3f};
  // The horizon is given the fog's colour, so a box that is fully fogged and a box that is left
  // out look the same; only the instance and culled counts can tell them apart.
  scene.skyBottom = scene.fogColor;
  scene.fogStart = 20.0f;
  scene.fogEnd = 200.0f;
  // Sizes grow with distance: 1.5 at 5 m, 33 at 110 m and 120 at 400 m are all 0.3 of it. The box
  // therefore covers the centre pixel equally well each time, and only the fog differs.
  auto centreAt = [&](float distance, float size) {
    renderer_->beginFrame(scene);
    renderer_->draw(box, colored({1, 0, 0, 1}), placed({0, 0, distance}, glm::vec3(size)));
    renderer_->endFrame();
    return pixels().centre();
  };
  // The near face is at 4.25 m, short of the fog's start at 20 m, so no fog colour may show.
  const glm::vec3 nearBox = centreAt(5.0f, 1.5f);
  EXPECT_LT(nearBox.g, 0.02f);
  // The near face is at 110 - 16.5 = 93.5 m, 73.5 m into the 180 m of fog. The box has no green of
  // its own, so the green measured here comes from the fog alone.
  const glm::vec3 midBox = centreAt(110.0f, 33.0f);
  EXPECT_GT(midBox.g, 0.08f);  // partly fogged
  EXPECT_LT(midBox.g, 0.2f);
  // Wholly past the fog's end: not drawn at all, and the horizon shows the same colour.
  const glm::vec3 farBox = centreAt(400.0f, 120.0f);
  EXPECT_TRUE(near(farBox, scene.fogColor, 0.01f));
  EXPECT_EQ(renderer_->stats().instances, 0);
  EXPECT_EQ(renderer_->stats().culled, 1);
  // Reaching back inside the fog's end (its near face at 190 m of 200): still drawn.
  centreAt(250.0f, 120.0f);
  EXPECT_EQ(renderer_->stats().instances, 1);
  // Without fog nothing is held back by distance.
  scene.fogEnd = 0.0f;
  EXPECT_GT(centreAt(400.0f, 120.0f).r, 0.3f);
  EXPECT_EQ(renderer_->stats().instances, 1);
}

TEST_F(RendererTest, DrawDistancePullsTheFogInSoNothingPops) {
  const MeshId box = renderer_->createMesh(meshgen::box({1, 1, 1}));
  FrameParams scene = plainScene();
  scene.fogColor = scene.skyBottom;
  scene.fogStart = 100.0f;
  scene.fogEnd = 400.0f;
  auto centreAt = [&](float distance) {
    renderer_->beginFrame(scene);
    // The box is a fifth of its distance in size, so it fills the same part of the view at any
    // distance. Its near face is a tenth closer than its centre: 135 m for 150 m, and 270 m for
    // 300 m.
    renderer_->draw(box, colored({1, 0, 0, 1}), placed({0, 0, distance}, glm::vec3(distance * 0.2f)));
    renderer_->endFrame();
    return pixels().centre();
  };
  const glm::vec3 before = centreAt(150.0f);
  // The fog's start shrinks in step with its end, from 100 of 400 to 50 of 200. The face at 135 m
  // goes from 35 m into a 300 m ramp to 85 m into a 150 m one, which is why the colour moves
  // clearly towards the fog.
  renderer_->setDrawDistance(200.0f);
  EXPECT_FLOAT_EQ(renderer_->drawDistance(), 200.0f);
  // Fog now ends at 200 m (starting at 50): more fog at 150 m, and 300 m is left out.
  const glm::vec3 nearer = centreAt(150.0f);
  EXPECT_GT(nearer.g, before.g + 0.1f);  // the fog's colour has green, the box none
  EXPECT_LT(nearer.g, scene.fogColor.g - 0.05f);
  centreAt(300.0f);
  EXPECT_EQ(renderer_->stats().instances, 0);
  // A scene without fog gets one ending there too.
  scene.fogEnd = 0.0f;
  centreAt(300.0f);
  EXPECT_EQ(renderer_->stats().instances, 0);
  // A near box keeps its red, so the fog added by the draw distance does not swallow the whole
  // scene.
  EXPECT_GT(centreAt(20.0f).r, 0.3f);
  // Zero lifts the limit. The scene's own fog is still off here, so nothing is left to hold back
  // the box at 300 m.
  renderer_->setDrawDistance(0.0f);
  centreAt(300.0f);
  EXPECT_EQ(renderer_->stats().instances, 1);
}

TEST_F(RendererTest, BackFacesAreCulledAndMirroredInstancesStayVisible) {
  const MeshId quad = renderer_->createMesh(meshgen::quad(2, 2));
  auto centreWith = [&](const glm::mat4& model) {
    renderer_->beginFrame(plainScene());
    renderer_->draw(quad, colored({0, 1, 0, 1}), model);
    renderer_->endFrame();
    return pixels().centre();
  };
  EXPECT_GT(centreWith(placed({0, 0, 3})).g, 0.3f);
  // glm::rotate multiplies on the right, so the quad turns about its own centre and stays 3 m
  // ahead with its back to the camera. Turning about the world's origin would put it behind the
  // camera and prove nothing about back faces.
  const glm::mat4 turned = glm::rotate(placed({0, 0, 3}), glm::radians(180.0f), glm::vec3(0, 1, 0));
  EXPECT_TRUE(near(centreWith(turned), plainScene().skyBottom, 0.02f));  // the sky, not the quad
  // A negative scale on one axis reverses the winding of the triangles. Without allowing for that,
  // culling would take the front of the mirrored quad for its back and drop it.
  EXPECT_GT(centreWith(placed({0, 0, 3}, {-1, 1, 1})).g, 0.3f);
}

TEST_F(RendererTest, RepeatedMeshAndMaterialDrawInOneCall) {
  const MeshId box = renderer_->createMesh(meshgen::box({0.2f, 0.2f, 0.2f}));
  const MeshId ball = renderer_->createMesh(meshgen::sphere(0.1f));
  renderer_->beginFrame(plainScene());
  // Boxes and balls alternate, 250 of each, so one call per mesh is possible only if draws are
  // gathered across the whole frame and not just from neighbours in the queue. The grid spans x
  // from -10 to 9 and y from -3 to 4.2 at 15 m, all inside the view.
  for (int i = 0; i < 500; ++i) {
    const glm::vec3 at(static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20) * 0.3f - 3.0f, 15.0f);
    // Colours differ per draw: they travel with the instance and do not split batches.
    renderer_->draw(i % 2 ? box : ball, colored({static_cast<float>(i % 7) / 7.0f, 0.5f, 0.5f, 1}),
                    placed(at));
  }
  renderer_->draw(box, colored({1, 1, 1, 1}), placed({0, 0, -10}));  // behind the camera
  renderer_->endFrame();
  const RenderStats& s = renderer_->stats();
  EXPECT_EQ(s.instances, 500);
  // The box behind the camera shares the box batch's mesh; it must be counted as culled and stay
  // out of the 500 instances.
  EXPECT_EQ(s.culled, 1);
  EXPECT_EQ(s.drawCalls, 3);  // box batch, ball batch, sky
}

TEST_F(RendererTest, TexturesAndTheirOffsetShowOnUnlitQuads) {
  const MeshId quad = renderer_->createMesh(meshgen::quad(2, 2));
  const TextureId tex = renderer_->createTexture(texgen::checker(64, 2, {1, 0, 0, 1}, {0, 0, 1, 1}),
                                                 "checker", {true, false, false});
  ASSERT_TRUE(tex);
  EXPECT_EQ(renderer_->findTexture("checker"), tex);
  EXPECT_EQ(renderer_->textureSize(tex), glm::ivec2(64, 64));
  Material m;
  // The material refers to the texture by the name it was created under, not by its id.
  m.texture = "checker";
  m.unlit = true;
  auto sample = [&](const glm::vec2& offset, int x, int y) {
    m.mainTextureOffset = offset;
    renderer_->beginFrame(plainScene());
    renderer_->draw(quad, m, placed({0, 0, 1.5f}));  // fills the view
    renderer_->endFrame();
    return pixels().at(x, y);
  };
  // Top-left quarter of the quad shows the checker's first cell.
  EXPECT_TRUE(near(sample({0, 0}, kWidth / 2 - 20, kHeight / 2 - 20), {1, 0, 0}, 0.02f));
  EXPECT_TRUE(near(sample({0, 0}, kWidth / 2 + 20, kHeight / 2 - 20), {0, 0, 1}, 0.02f));
  // The checker has two cells across, so an offset of 0.5 moves it by one cell: a point at about
  // 0.4 now reads at 0.9, in the blue cell.
  EXPECT_TRUE(near(sample({0.5f, 0}, kWidth / 2 - 20, kHeight / 2 - 20), {0, 0, 1}, 0.02f));
}

TEST_F(RendererTest, UnknownTextureNameDrawsUntextured) {
  const MeshId quad = renderer_->createMesh(meshgen::quad(2, 2));
  Material m;
  m.texture = "no/such/texture.png";
  m.unlit = true;
  // Two frames, because the second looks up a name that has already failed once. The pixel checked
  // afterwards is from that second frame, and must still be plain white.
  for (int frame = 0; frame < 2; ++frame) {
    renderer_->beginFrame(plainScene());
    renderer_->draw(quad, m, placed({0, 0, 1.5f}));
    renderer_->endFrame();
  }
  EXPECT_TRUE(near(pixels().centre(), {1, 1, 1}, 0.01f));
  std::string error;
  // A failed load returns an empty id, and the message names the path so the file can be found.
  EXPECT_FALSE(renderer_->loadTexture("/no/such/file.png", &error));
  EXPECT_NE(error.find("/no/such/file.png"), std::string::npos);
}

TEST_F(RendererTest, TransparentMaterialsBlendOverWhatIsBehind) {
  const MeshId quad = renderer_->createMesh(meshgen::quad(2, 2));
  Material red = colored({1, 0, 0, 1});
  red.unlit = true;
  Material glass = colored({0, 0, 1, 0.5f});
  glass.unlit = true;
  glass.transparent = true;
  renderer_->beginFrame(plainScene());
  renderer_->draw(quad, glass, placed({0, 0, 2}));  // queued first, still drawn over the red
  // Tripled in size so that red lies behind the whole of the glass and the centre pixel cannot
  // show sky.
  renderer_->draw(quad, red, placed({0, 0, 3}, glm::vec3(3)));
  renderer_->endFrame();
  // Half of the blue plus half of the red behind it. Drawing in queue order would have blended the
  // glass with the sky instead.
  EXPECT_TRUE(near(pixels().centre(), {0.5f, 0, 0.5f}, 0.02f));
}

TEST_F(RendererTest, CamerasDrawIntoTheirOwnViewports) {
  FrameParams left = plainScene(), right = plainScene();
  // Viewports are fractions of the frame, given as x, y, width and height. Each sky gets one flat
  // colour, so any sky pixel tells which camera drew it.
  left.viewport = {0, 0, 0.5f, 1};
  right.viewport = {0.5f, 0, 0.5f, 1};
  left.skyTop = left.skyBottom = {1, 0, 0};
  right.skyTop = right.skyBottom = {0, 1, 0};
  right.camera.position = {0, 0, 10};  // past the box, so it sees only sky
  const MeshId box = renderer_->createMesh(meshgen::box({1, 1, 1}));
  Material white = colored({1, 1, 1, 1});
  white.unlit = true;
  // Without a scene, beginFrame only opens the frame; each beginScene then adds a camera. The
  // second scene is left open, as endFrame closes it.
  renderer_->beginFrame();
  renderer_->beginScene(left);
  renderer_->draw(box, white, placed({0, 0, 4}));
  renderer_->endScene();
  renderer_->beginScene(right);
  // The same box at the same place is queued again, so only the right camera's own position can
  // keep it out of the right half.
  renderer_->draw(box, white, placed({0, 0, 4}));
  renderer_->endFrame();
  const Pixels px = pixels();
  EXPECT_TRUE(near(px.at(5, 5), {1, 0, 0}, 0.01f));
  EXPECT_TRUE(near(px.at(kWidth / 4, kHeight / 2), {1, 1, 1}, 0.01f));  // box centred in the left half
  EXPECT_TRUE(near(px.at(kWidth - 5, 5), {0, 1, 0}, 0.01f));
  EXPECT_TRUE(near(px.at(kWidth * 3 / 4, kHeight / 2), {0, 1, 0}, 0.01f));
  EXPECT_EQ(renderer_->stats().scenes, 2);
}

// Below full scale the 3D is drawn smaller and stretched over the whole frame; the 2D layer is
// drawn at the frame's own size either way.
TEST_F(RendererTest, RenderScaleSoftensOnlyThe3DAndFillsTheWholeFrame) {
  const MeshId box = renderer_->createMesh(meshgen::box({1, 1, 1}));
  Material white = colored({1, 1, 1, 1});
  white.unlit = true;
  FrameParams left = plainScene(), right = plainScene();
  left.viewport = {0, 0, 0.5f, 1};
  right.viewport = {0.5f, 0, 0.5f, 1};
  right.skyTop = right.skyBottom = {0, 1, 0};
  // Builds the same frame at a given scale, with the two views or with the 2D alone. The panel and
  // text are queued while the right scene is still open, yet they must not take on its viewport or
  // its scale.
  auto frame = [&](float scale, bool withScene) {
    renderer_->setRenderScale(scale);
    renderer_->beginFrame();
    if (withScene) {
      renderer_->beginScene(left);
      // The box is rolled half a radian so its edges run across pixel rows at a slant, where
      // stretching a smaller picture leaves blended pixels.
      renderer_->draw(box, white, glm::rotate(placed({0, 0, 3}), 0.5f, glm::vec3(0, 0, 1)));
      renderer_->endScene();
      renderer_->beginScene(right);
    }
    renderer_->drawRect(40, 560, 500, 120, {0.1f, 0.1f, 0.3f, 1});
    renderer_->drawText("Lap 2/3  01:02.345", 60, 580, 48, {1, 1, 1, 1});
    renderer_->endFrame();
    return pixels();
  };
  // Pixels of the left view that are neither the box's white nor the sky's colour: its edges.
  auto edgePixels = [&](const Pixels& px) {
    int n = 0;
    // Stops at row 135, above the panel that starts at row 560 / 4 = 140, and two columns short of
    // the split, so neither the 2D nor the border between the views is counted as an edge.
    for (int y = 0; y < kHeight * 3 / 4; ++y)
      for (int x = 0; x < kWidth / 2 - 2; ++x) {
        const glm::vec3 c = px.at(x, y);
        if (!near(c, {1, 1, 1}, 0.03f) && !near(c, left.skyBottom, 0.03f) && !near(c, left.skyTop, 0.03f) &&
            c.b > 0.12f && c.g > 0.22f)  // not the sky's gradient either: it runs from top to bottom
          ++n;
      }
    return n;
  };
  const Pixels full = frame(1.0f, true);
  const Pixels half = frame(0.5f, true);
  EXPECT_FLOAT_EQ(renderer_->stats().sceneScale, 0.5f);
  EXPECT_GT(edgePixels(half), edgePixels(full)) << "the stretched box has soft edges";
  // The same picture, only softer: the box in place, each view in its half up to every border.
  EXPECT_TRUE(near(half.at(kWidth / 4, kHeight / 2), {1, 1, 1}, 0.02f));
  // Points at the left border, beside the split and in the bottom row would give away a view that
  // is shifted or not stretched all the way. The tolerance is wider here because softening also
  // shifts the sky's gradient slightly.
  for (const auto& [x, y] :
       {std::pair{0, kHeight / 2}, std::pair{kWidth / 2 - 3, 2}, std::pair{2, kHeight - 1}})
    EXPECT_TRUE(near(half.at(x, y), full.at(x, y), 0.06f)) << x << "," << y;
  for (const auto& [x, y] :
       {std::pair{kWidth - 1, 0}, std::pair{kWidth - 1, 100}, std::pair{kWidth / 2 + 2, 5}})
    EXPECT_TRUE(near(half.at(x, y), {0, 1, 0}, 0.01f)) << x << "," << y;
  // The panel and its text are drawn at full size: not one pixel differs.
  const int x0 = 40 * kWidth / 1280 + 1, x1 = 540 * kWidth / 1280 - 1;
  const int y0 = 560 * kHeight / 720 + 1, y1 = 680 * kHeight / 720 - 1;
  int differ = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) differ += half.at(x, y) != full.at(x, y);
  EXPECT_EQ(differ, 0);
  // A frame of 2D alone is the same at any scale.
  EXPECT_EQ(frame(0.5f, false).rgb, frame(1.0f, false).rgb);

  // NaN fails every ordered comparison and would slip through a plain clamp, so it is checked
  // apart from values that are too low or too high. It ends at full scale, as does 3, while 0
  // rises to the minimum.
  renderer_->setRenderScale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(renderer_->renderScale(), 1.0f);
  renderer_->setRenderScale(0.0f);
  EXPECT_FLOAT_EQ(renderer_->renderScale(), Renderer::kMinRenderScale);
  renderer_->setRenderScale(3.0f);
  EXPECT_FLOAT_EQ(renderer_->renderScale(), 1.0f);
}

TEST_F(RendererTest, TwoRendersOfTheSameListAreIdentical) {
  const MeshId box = renderer_->createMesh(meshgen::box({1, 1, 1}));
  const MeshId ball = renderer_->createMesh(meshgen::sphere(0.6f, 10, 7));
  renderer_->createTexture(texgen::asphaltNoise(64, {0.3f, 0.3f, 0.3f, 1}, 0.2f), "asphalt");
  RenderList list;
  FrameParams p = plainScene();
  p.fogStart = 5;
  p.fogEnd = 60;
  p.camera.rotation = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0));
  // Once recorded, the list holds the scene, its draws and the 2D on top; render takes it whole,
  // with no beginFrame or endFrame around it.
  list.beginScene(p);
  Material road;
  road.texture = "asphalt";
  for (int i = 0; i < 200; ++i) {
    const float f = static_cast<float>(i);
    // Mixes the kinds of draw: indices not divisible by 3 use the asphalt, the others a colour,
    // and each fifth one is transparent. Index 15 is coloured with an alpha of 0.4, while index 5
    // is transparent asphalt at full alpha.
    Material m = i % 3 ? road : colored({0.2f, f / 200.0f, 0.9f, i % 5 ? 1.0f : 0.4f});
    m.transparent = i % 5 == 0;
    list.draw(i % 2 ? box : ball, m,
              glm::rotate(placed({std::sin(f) * 6, std::cos(f * 0.7f) * 3 - 2, 4 + f * 0.25f}), f,
                          glm::vec3(0, 1, 1)));
  }
  list.drawRect(20, 20, 300, 80, {0, 0, 0, 0.5f});
  list.drawText("Lap 2/3  01:02.345", 30, 30, 40, {1, 1, 1, 1});
  list.drawOverlay({0, 0, 0, 0.25f});
  renderer_->render(list);
  const Pixels first = pixels();
  // Renders the same list again without refilling it, so render must leave the list intact. The
  // bytes are compared with no tolerance: an unstable order among the transparent draws could
  // already change them.
  renderer_->render(list);
  EXPECT_EQ(pixels().rgb, first.rgb);
}

TEST_F(RendererTest, OpaqueBlackOverlayCoversEverything) {
  const MeshId box = renderer_->createMesh(meshgen::box({1, 1, 1}));
  auto frame = [&](float alpha) {
    renderer_->beginFrame(plainScene());
    renderer_->draw(box, colored({1, 1, 1, 1}), placed({0, 0, 4}));
    renderer_->drawText("PAUSED", 640, 300, 60, {1, 1, 1, 1}, TextAlign::Center);
    // Queued after the text, so the overlay has to cover the 2D drawn before it as well as the 3D.
    renderer_->drawOverlay({0, 0, 0, alpha});
    renderer_->endFrame();
    return pixels();
  };
  const Pixels black = frame(1.0f);
  EXPECT_TRUE(std::all_of(black.rgb.begin(), black.rgb.end(), [](uint8_t v) { return v == 0; }));
  const Pixels clear = frame(0.0f);
  const Pixels half = frame(0.5f);
  // Half-opaque black leaves half of what is below. The pixel lies in the top row, away from box
  // and text, so it compares plain sky.
  EXPECT_TRUE(near(half.at(5, 0), clear.at(5, 0) * 0.5f, 0.01f));
}

TEST_F(RendererTest, RectsFillTheirReferenceAreaScaledToTheFramebuffer) {
  renderer_->beginFrame();
  // Reference 1280x720 onto 320x180: a quarter in each direction.
  renderer_->drawRect(400, 200, 400, 200, {0, 1, 0, 1});
  // Created while the frame is open, between two rectangles, and used by the very next one.
  const TextureId tex =
      renderer_->createTexture(texgen::checker(2, 2, {1, 0, 0, 1}, {0, 0, 1, 1}), "", {false, false, false});
  renderer_->drawRect(0, 600, 200, 120, {1, 1, 1, 1}, tex,
                      {0.5f, 0, 1, 0.5f});  // the checker's top-right: blue
  renderer_->endFrame();
  const Pixels px = pixels();
  // The first rectangle covers columns 100 to 200 and rows 50 to 100. These two points lie just
  // inside opposite corners, and the next two just outside its left and right sides, where the
  // frame without a scene is black.
  EXPECT_TRUE(near(px.at(101, 51), {0, 1, 0}, 0.01f));
  EXPECT_TRUE(near(px.at(198, 98), {0, 1, 0}, 0.01f));
  EXPECT_TRUE(near(px.at(98, 51), {0, 0, 0}, 0.01f));
  EXPECT_TRUE(near(px.at(202, 98), {0, 0, 0}, 0.01f));
  // The textured rectangle lands on columns 0 to 50 and rows 150 to 180, so this is its middle.
  EXPECT_TRUE(near(px.at(25, 165), {0, 0, 1}, 0.01f));
}

TEST_F(RendererTest, TextDrawsInsideItsMeasuredBox) {
  const std::string text = "Best time 1:23";
  const float size = 48, x = 640, y = 300;
  for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
    // Measured for each style on its own, in the units of the 1280-wide reference and not in
    // pixels.
    const glm::vec2 box = renderer_->measureText(text, size, style);
    ASSERT_GT(box.x, 100.0f);
    renderer_->beginFrame();
    renderer_->drawText(text, x, y, size, {1, 1, 0, 1}, TextAlign::Center, style);
    renderer_->endFrame();
    const Pixels px = pixels();
    const float s = static_cast<float>(kWidth) / Renderer::kReferenceWidth;
    // With centred text, x is the middle of the box and y its top edge. One scale serves both
    // directions because 320 / 1280 and 180 / 720 are both a quarter.
    const float left = (x - box.x / 2) * s, right = (x + box.x / 2) * s, top = y * s,
                bottom = (y + box.y) * s;
    int inside = 0, outside = 0;
    for (int py = 0; py < kHeight; ++py)
      for (int pxl = 0; pxl < kWidth; ++pxl) {
        // The frame has no scene and its background is pure black, so any other colour belongs to
        // the text. One pixel of margin around the box allows for smoothed edges.
        if (px.at(pxl, py) == glm::vec3(0.0f)) continue;
        const bool in = pxl >= left - 1 && pxl <= right + 1 && py >= top - 1 && py <= bottom + 1;
        (in ? inside : outside)++;
      }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(RendererTest, SavePngWritesTheFrame) {
  renderer_->beginFrame(plainScene());
  renderer_->drawText("Throttle City", 100, 100, 64, {1, 1, 1, 1});
  renderer_->endFrame();
  const std::string path = ::testing::TempDir() + "/render_test_frame.png";
  std::string error;
  ASSERT_TRUE(renderer_->savePNG(path, &error)) << error;
  const auto image = loadImage(path, &error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, kWidth);
  ASSERT_EQ(image->height, kHeight);
  const Pixels px = pixels();
  // The file has four bytes per pixel and the frame's copy three, hence the two strides; the
  // file's alpha is not compared. The first difference ends the test instead of flooding the log.
  for (size_t i = 0; i < px.rgb.size() / 3; ++i)
    ASSERT_EQ(0, std::memcmp(&image->rgba[i * 4], &px.rgb[i * 3], 3)) << "pixel " << i;
  EXPECT_FALSE(renderer_->savePNG("/no/such/dir/frame.png", &error));
  EXPECT_NE(error.find("/no/such/dir/frame.png"), std::string::npos);
}

TEST_F(RendererTest, BadMeshDataIsRefusedAndDestroyedMeshesDrawNothing) {
  MeshData bad = meshgen::box({1, 1, 1});
  // Makes the last index point past the box's vertices; createMesh has to refuse the mesh and say
  // why.
  bad.indices.back() = 1000;
  std::string error;
  EXPECT_FALSE(renderer_->createMesh(bad, &error));
  EXPECT_FALSE(error.empty());

  MeshData loose;  // no normals, no indices: face normals are made up
  // Three positions without indices are taken in order as one triangle.
  loose.positions = {{-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
  const MeshId tri = renderer_->createMesh(loose, &error);
  ASSERT_TRUE(tri) << error;
  renderer_->beginFrame(plainScene());
  renderer_->draw(tri, colored({1, 1, 1, 1}), placed({0, 0, 3}));
  renderer_->endFrame();
  EXPECT_EQ(renderer_->stats().instances, 1);
  renderer_->destroyMesh(tri);
  renderer_->beginFrame(plainScene());
  // The old id is used after its mesh is gone: the draw is dropped without being counted, and the
  // frame still completes.
  renderer_->draw(tri, colored({1, 1, 1, 1}), placed({0, 0, 3}));
  renderer_->endFrame();
  EXPECT_EQ(renderer_->stats().instances, 0);
}

}  // namespace
}  // namespace tc::test
