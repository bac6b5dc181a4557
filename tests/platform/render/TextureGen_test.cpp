/*
 * Checks the pixels that the texgen functions produce for known sizes and colours. Each test
 * generates an Image and reads single pixels back through pixel(), so float colours are compared
 * as the 0 to 255 bytes they were converted to. The noise test also compares whole byte buffers
 * between runs.
 */
#include "platform/render/TextureGen.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// Rows follow one another, four bytes to a pixel: (16, 16) in a 64 wide image starts at byte (16 *
// 64 + 16) * 4 = 4160. x and y must lie inside the image.
glm::ivec4 pixel(const Image& img, int x, int y) {
  const uint8_t* p =
      &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(TextureGen, CheckerAndStripesAlternate) {
  const glm::vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
  const Image c = texgen::checker(64, 4, red, blue);
  ASSERT_EQ(c.rgba.size(), 64u * 64u * 4u);
  EXPECT_EQ(pixel(c, 0, 0), glm::ivec4(255, 0, 0, 255));
  // 64 pixels over 4 cells gives 16 per cell, so x = 16 is the first pixel of the second cell.
  EXPECT_EQ(pixel(c, 16, 0), glm::ivec4(0, 0, 255, 255));
  EXPECT_EQ(pixel(c, 16, 16), glm::ivec4(255, 0, 0, 255));
  EXPECT_EQ(pixel(c, 63, 0), glm::ivec4(0, 0, 255, 255));  // even cell count: tiles seamlessly

  const Image s = texgen::stripes(40, 2, 2, red, blue);
  EXPECT_EQ(pixel(s, 0, 1), glm::ivec4(255, 0, 0, 255));
  EXPECT_EQ(pixel(s, 10, 1), glm::ivec4(0, 0, 255, 255));
  EXPECT_EQ(pixel(s, 20, 0), glm::ivec4(255, 0, 0, 255));
}

TEST(TextureGen, NoiseIsRepeatableAndBounded) {
  const glm::vec4 grey(0.3f, 0.3f, 0.3f, 1);
  const Image a = texgen::asphaltNoise(32, grey, 0.1f, 5);
  EXPECT_EQ(a.rgba, texgen::asphaltNoise(32, grey, 0.1f, 5).rgba);
  EXPECT_NE(a.rgba, texgen::asphaltNoise(32, grey, 0.1f, 6).rgba);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const glm::ivec4 p = pixel(a, x, y);
      // 0.3 * 255 = 76.5, rounded to 77; the noise may move it by up to 9 either way.
      EXPECT_NEAR(p.r, 77, 9);
      EXPECT_EQ(p.a, 255);
    }
}

TEST(TextureGen, RoadMarkingsHaveEdgeLinesAndADashedCentre) {
  const glm::vec4 asphalt(0.2f, 0.2f, 0.2f, 1), paint(1, 1, 1, 1);
  const Image r = texgen::roadMarkings(128, asphalt, paint);
  auto painted = [&](int x, int y) { return pixel(r, x, y).g == 255; };
  EXPECT_TRUE(painted(7, 10) && painted(7, 100));      // left edge line, whole length
  EXPECT_TRUE(painted(121, 10) && painted(121, 100));  // right edge line
  EXPECT_TRUE(painted(64, 10));                        // centre dash
  EXPECT_FALSE(painted(64, 100));                      // gap between dashes
  EXPECT_FALSE(painted(32, 10));                       // lane
}

}  // namespace
}  // namespace tc
