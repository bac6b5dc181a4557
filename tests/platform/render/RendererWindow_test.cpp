#include <algorithm>
#include <cstdlib>

#include "platform/render/MeshGen.h"
#include "platform/render/Renderer.h"
#include "support/RenderTestUtil.h"

namespace tc::test {
namespace {

void drawSample(Renderer& r, MeshId box) {
  FrameParams p = plainScene();
  p.fogStart = 2;
  p.fogEnd = 30;
  r.beginFrame(p);
  for (int i = 0; i < 20; ++i) {
    Material m;
    m.color = {0.9f, static_cast<float>(i) / 20.0f, 0.2f, 1};
    r.draw(box, m,
           glm::rotate(placed({static_cast<float>(i % 5) - 2.0f, static_cast<float>(i / 5) - 1.5f, 5.0f + i}),
                       static_cast<float>(i), glm::vec3(1, 1, 0)));
  }
  r.drawText("3", 640, 200, 200, {1, 1, 1, 1}, TextAlign::Center, FontStyle::Bold);
  r.endFrame();
}

// The window only ever receives a copy of the offscreen framebuffer, so what it shows and what a
// screenshot holds do not depend on how the game runs.
TEST(RendererWindow, WindowedFramesMatchHeadlessOnes) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  RendererConfig config;
  config.width = 320;
  config.height = 180;
  config.vsync = false;
  std::string error;
  auto windowed = Renderer::create(config, &error);
  ASSERT_TRUE(windowed) << error;
  EXPECT_FALSE(windowed->headless());
  const MeshId box = windowed->createMesh(meshgen::box({1, 1, 1}));
  // Frames straight into the window first, then one kept for reading back; a later direct
  // frame leaves the kept one alone.
  drawSample(*windowed, box);
  windowed->keepNextFrame();
  drawSample(*windowed, box);
  windowed->beginFrame();
  windowed->drawOverlay({1, 0, 1, 1});
  windowed->endFrame();
  const std::vector<uint8_t> shown = windowed->readPixelsRGB();
  // Window points map onto the reference space (the offscreen window is the framebuffer's size).
  const glm::vec2 mid = windowed->windowToReference({160, 90});
  EXPECT_NEAR(mid.x, 640, 0.5);
  EXPECT_NEAR(mid.y, 360, 0.5);
  windowed.reset();

  config.headless = true;
  auto headless = Renderer::create(config, &error);
  ASSERT_TRUE(headless) << error;
  drawSample(*headless, headless->createMesh(meshgen::box({1, 1, 1})));
  EXPECT_EQ(headless->readPixelsRGB(), shown);
}

TEST(RendererCreate, RefusesAnEmptyFramebuffer) {
  RendererConfig config;
  config.headless = true;
  config.width = 0;
  std::string error;
  EXPECT_FALSE(Renderer::create(config, &error));
  EXPECT_NE(error.find("size"), std::string::npos);
}

TEST(RendererCreate, RunsWithoutFontsShowingNoText) {
  RendererConfig config;
  config.headless = true;
  config.width = 64;
  config.height = 36;
  config.fontRegular = "/no/such/font.ttf";
  config.fontBold = TC_SOURCE_DIR "/content/fonts/DejaVuSans-Bold.ttf";
  config.systemFonts = false;
  std::string error;
  auto r = Renderer::create(config, &error);
  ASSERT_TRUE(r) << error;
  EXPECT_FALSE(r->font(FontStyle::Regular));
  EXPECT_TRUE(r->font(FontStyle::Bold));
  EXPECT_NE(r->fontsTried().find("/no/such/font.ttf"), std::string::npos) << r->fontsTried();
  EXPECT_EQ(r->measureText("Hello", 20), glm::vec2(0.0f));
  r->beginFrame();
  r->drawText("Hello", 0, 0, 200, {1, 1, 1, 1});
  r->endFrame();
  const auto px = r->readPixelsRGB();
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace tc::test
