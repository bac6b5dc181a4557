/*
 * Draws small scenes without a window and checks the pixels that come back. Each test puts
 * cameras, meshes or widgets into the fixture's scene, calls draw(), which renders that scene and
 * reads the frame, and compares single pixels within a tolerance. Widgets are drawn without a
 * camera too, which leaves a black background behind them. The scene stays alive between draws, so
 * a test can change one property and draw again to see its effect.
 */
#include "platform/view/SceneRenderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Scene.h"
#include "platform/render/MeshGen.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Widgets.h"
#include "platform/view/MeshLibrary.h"
#include "platform/view/MeshRenderer.h"
#include "support/RenderTestUtil.h"

namespace tc::test {
namespace {

// Unlit, so a pixel shows the material's own colour and can be compared with it directly.
MaterialPtr colored(const glm::vec4& c) {
  auto m = std::make_shared<Material>();
  m->color = c;
  m->unlit = true;
  return m;
}

/// A headless renderer at the reference size, so reference units are pixels.
class SceneRendererTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;
  Scene scene{"view"};

  void SetUp() override {
    RendererConfig config;
    config.headless = true;
    std::string error;
    renderer_ = Renderer::create(config, &error);
    ASSERT_TRUE(renderer_) << error;
    view_ = std::make_unique<SceneRenderer>(*renderer_);
  }
  // The view was built on a reference to the renderer, so it goes first. Registered meshes are
  // shared by the whole process, not held by the fixture, and would otherwise carry over into the
  // next test.
  void TearDown() override {
    view_.reset();
    renderer_.reset();
    MeshLibrary::clearRegistered();
  }

  // The camera is left unturned and looks along +z, which is why the tests place their meshes at
  // positive z.
  CameraView& camera(const glm::vec3& at = {0, 0, 0}) {
    GameObject& o = scene.createObject("camera");
    o.transform().localPosition = at;
    return o.addComponent<CameraView>();
  }
  GameObject& mesh(const std::string& name, const std::string& meshName, const glm::vec3& at,
                   const glm::vec4& color) {
    GameObject& o = scene.createObject(name);
    o.transform().localPosition = at;
    auto& mr = o.addComponent<MeshRenderer>();
    mr.mesh = meshName;
    mr.setMaterial(colored(color));
    return o;
  }
  GameObject& canvas() {
    GameObject& o = scene.createObject("canvas");
    o.addComponent<Canvas>();
    return o;
  }
  // The anchor is a fraction of the frame and the size is in pixels around it: {0.25, 0.5} with
  // {300, 100} is centred on (320, 360) and covers x 170 to 470 and y 310 to 410.
  GameObject& element(GameObject& parent, const std::string& name, glm::vec2 anchor, glm::vec2 size) {
    GameObject& o = scene.createObject(name, &parent);
    auto& l = o.addComponent<RectLayout>();
    l.anchor = anchor;
    l.size = size;
    return o;
  }
  Pixels draw() {
    Scene* scenes[] = {&scene};
    view_->render(scenes);
    return pixels();
  }
  Pixels pixels() {
    Pixels p{renderer_->width(), renderer_->height(), {}};
    renderer_->readPixelsRGB(p.rgb);
    return p;
  }
  glm::vec3 at(const Pixels& px, int x, int y) { return px.at(x, y); }

  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SceneRenderer> view_;
};

TEST_F(SceneRendererTest, ActiveCameraSeesARedBoxInFrontOfIt) {
  camera();
  mesh("box", "box", {0, 0, 4}, {1, 0, 0, 1});
  const Pixels px = draw();
  EXPECT_TRUE(near(px.centre(), {1, 0, 0}, 0.02f));
  EXPECT_FALSE(near(px.at(2, 2), {1, 0, 0}, 0.2f)) << "the sky around it";
  EXPECT_EQ(view_->meshDraws(), 1u);
}

TEST_F(SceneRendererTest, InactiveCamerasAndObjectsDrawNothing) {
  CameraView& cam = camera();
  GameObject& box = mesh("box", "box", {0, 0, 4}, {1, 0, 0, 1});
  cam.gameObject().setActiveSilently(false);
  Pixels px = draw();
  // With no active camera not even the sky is drawn, so both the centre and the corner are black.
  EXPECT_TRUE(near(px.centre(), {0, 0, 0}, 0.01f));
  EXPECT_TRUE(near(px.at(2, 2), {0, 0, 0}, 0.01f));

  cam.gameObject().setActiveSilently(true);
  box.setActiveSilently(false);
  px = draw();
  EXPECT_FALSE(near(px.centre(), {1, 0, 0}, 0.2f));
}

TEST_F(SceneRendererTest, CamerasDrawInDepthOrderIntoTheirViewports) {
  // The full-frame camera has the higher depth but is listed first: it must still draw last.
  CameraView& main = camera();
  main.depth = 1;
  main.viewport = {0.5f, 0, 0.5f, 1};
  // Ten units up, this camera has only the green box straight ahead and the main one only the red,
  // so each half of the frame shows which camera drew it.
  CameraView& left = camera({0, 10, 0});
  left.viewport = {0, 0, 0.5f, 1};
  mesh("near", "box", {0, 0, 2}, {1, 0, 0, 1});
  mesh("high", "box", {0, 10, 2}, {0, 1, 0, 1});
  const Pixels px = draw();
  EXPECT_TRUE(near(px.at(kWidth / 4, kHeight / 2), {0, 1, 0}, 0.02f));
  EXPECT_TRUE(near(px.at(kWidth * 3 / 4, kHeight / 2), {1, 0, 0}, 0.02f));
}

TEST_F(SceneRendererTest, RegisteredMeshesDrawAndFollowReRegistration) {
  camera();
  // The object names its mesh before that mesh is registered, so the name must be looked up when
  // drawing.
  mesh("panel", "test/panel", {0, 0, 3}, {0, 0, 1, 1});
  ASSERT_TRUE(registerMesh("test/panel", meshgen::quad(4, 4)));
  EXPECT_TRUE(near(draw().centre(), {0, 0, 1}, 0.02f));
  // Replaced by a small quad off to the side: the centre shows sky again.
  MeshData small = meshgen::quad(0.2f, 0.2f);
  // Moves the quad sideways by ten times its width, well clear of the centre. The object itself is
  // not touched, so the change must come from the new mesh alone.
  for (auto& p : small.positions) p.x += 2.0f;
  ASSERT_TRUE(registerMesh("test/panel", small));
  EXPECT_FALSE(near(draw().centre(), {0, 0, 1}, 0.2f));
  EXPECT_FALSE(registerMesh("box", meshgen::quad(1, 1))) << "primitive names are taken";
}

TEST_F(SceneRendererTest, FullScreenBlackImageBlacksOutTheFrame) {
  camera();
  mesh("box", "box", {0, 0, 4}, {1, 0, 0, 1});
  GameObject& c = canvas();
  GameObject& fade = element(c, "fade", {0.1f, 0.1f}, {10, 10});  // layout ignored when full-screen
  auto& img = fade.addComponent<UIImage>();
  img.fullScreen = true;
  img.color = {0, 0, 0, 1};
  const Pixels px = draw();
  for (auto [x, y] : {std::pair{0, 0}, {kWidth / 2, kHeight / 2}, {kWidth - 1, kHeight - 1}})
    EXPECT_TRUE(near(px.at(x, y), {0, 0, 0}, 0.005f)) << x << "," << y;

  img.color = {0, 0, 0, 0.5f};
  // Black at half opacity over pure red leaves 0.5 of the red.
  EXPECT_NEAR(draw().centre().r, 0.5f, 0.03f) << "half faded";
}

TEST_F(SceneRendererTest, TextShowsInsideItsRectangleOnly) {
  GameObject& c = canvas();
  GameObject& label = element(c, "label", {0.5f, 0.5f}, {600, 200});
  auto& text = label.addComponent<Text>();
  text.text = "HELLO";
  text.fontSize = 120;
  text.color = {1, 1, 0, 1};
  const Pixels px = draw();
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool lit = px.at(x, y).r > 0.5f;
      // The label's rectangle in pixels: its centre is (640, 360) and its size 600 by 200, so x
      // runs from 340 to 940 and y from 260 to 460.
      const bool in = x >= 340 && x < 940 && y >= 260 && y < 460;
      (in ? inside : outside) += lit;
    }
  EXPECT_GT(inside, 2000);
  EXPECT_EQ(outside, 0);
}

TEST_F(SceneRendererTest, ButtonsAndSlidersHaveTheirDefaultLooks) {
  GameObject& c = canvas();
  GameObject& b = element(c, "button", {0.25f, 0.5f}, {300, 100});
  Button& button = b.addComponent<Button>();
  GameObject& s = element(c, "slider", {0.75f, 0.5f}, {400, 60});
  auto& slider = s.addComponent<Slider>();
  slider.value = 50;
  slider.fillColor = {0, 1, 0, 1};

  Pixels px = draw();
  const glm::vec3 normal = at(px, 320, 340);
  // Nothing but black lies behind the button, so blending leaves its colour multiplied by its
  // alpha.
  EXPECT_TRUE(near(normal, glm::vec3(UiPainter::kDefaultButton) * UiPainter::kDefaultButton.a, 0.02f));
  // The slider covers x 760 to 1160. At value 50 the fill ends in the middle, at 960, so 800 is
  // filled and 1100 is not.
  EXPECT_TRUE(near(at(px, 800, 360), {0, 1, 0}, 0.02f)) << "filled half";
  EXPECT_LT(at(px, 1100, 360).g, 0.1f) << "empty half";

  Scene* scenes[] = {&scene};
  // Names the button in two of the looks, so one frame shows it both hovered and focused.
  view_->render(scenes, UiLooks{&button, nullptr, &button});
  px = pixels();
  EXPECT_GT(at(px, 320, 340).b, normal.b + 0.05f) << "hovered buttons light up";
  // The button's top edge is at y 310, so row 308 lies just outside it, where only the ring can
  // show.
  EXPECT_TRUE(near(at(px, 320, 308), glm::vec3(UiPainter::kFocusRing), 0.05f))
      << "focus ring above the button";

  button.interactable = false;
  // draw() passes no looks, so the hover light is gone and the result can be compared with the
  // normal shade.
  px = draw();
  EXPECT_LT(at(px, 320, 340).b, normal.b) << "disabled buttons fade";
}

TEST_F(SceneRendererTest, PicturesUploadOncePerPictureAndGoWithIt) {
  GameObject& c = canvas();
  GameObject& o = element(c, "promo", {0.5f, 0.5f}, {400, 200});
  auto& img = o.addComponent<UIImage>();
  auto picture = std::make_shared<Image>();
  picture->width = picture->height = 2;
  picture->rgba.assign(16, 0);
  // Sets green and alpha in each of the four pixels, which makes the 2 by 2 picture plain opaque
  // green.
  for (int i = 0; i < 4; ++i) picture->rgba[static_cast<size_t>(i) * 4 + 1] = picture->rgba[i * 4 + 3] = 255;
  img.picture = picture;
  EXPECT_TRUE(near(draw().centre(), {0, 1, 0}, 0.02f));
  // A second frame with the same picture must reuse its texture, so the count stays at one.
  draw();
  EXPECT_EQ(view_->textures().pictureCount(), 1u);
  img.picture.reset();
  // The widget and the test each hold the picture; both must let go before collect() can find it
  // unused and drop its texture.
  picture.reset();
  view_->textures().collect();
  EXPECT_EQ(view_->textures().pictureCount(), 0u);
}

}  // namespace
}  // namespace tc::test
