/*
 * Computes RGBA images pixel by pixel on the CPU. The patterns take a cleared image from blank,
 * choose a colour for a pixel by integer arithmetic and store it with put, which converts channels
 * through toByte. The road surface starts as a noisy asphalt image and has its lines painted over
 * it. No state is kept between calls, so equal arguments give equal pixels.
 */
#include "platform/render/TextureGen.h"

#include <algorithm>

namespace tc::texgen {
namespace {

uint8_t toByte(float v) {
  // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void put(Image& img, int x, int y, const glm::vec4& c) {
  uint8_t* p =
      &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
  for (int i = 0; i < 4; ++i) p[i] = toByte(c[i]);
}

Image blank(int w, int h) {
  Image img;
  // Sizes below 1 become 1, so callers can divide by width and height.
  img.width = std::max(w, 1);
  img.height = std::max(h, 1);
  img.rgba.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4, 0);
  return img;
}

/// Hash of a pixel position to 0..1; fixed so generated textures are identical run to run.
float noise(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

glm::vec4 shade(const glm::vec4& c, float delta) {
  return glm::vec4(glm::vec3(c) * (1.0f + delta), c.a);
}

}  // namespace

Image checker(int size, int cells, const glm::vec4& a, const glm::vec4& b) {
  Image img = blank(size, size);
  cells = std::max(cells, 1);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const int cx = x * cells / img.width, cy = y * cells / img.height;
      put(img, x, y, (cx + cy) % 2 == 0 ? a : b);
    }
  return img;
}

Image stripes(int width, int height, int count, const glm::vec4& a, const glm::vec4& b) {
  Image img = blank(width, height);
  count = std::max(count, 1);
  // With width 64 and count 4, x * 8 / 64 steps up every 8 pixels, giving 8 alternating bands.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) put(img, x, y, (x * count * 2 / img.width) % 2 == 0 ? a : b);
  return img;
}

Image roadMarkings(int size, const glm::vec4& asphalt, const glm::vec4& paint, uint32_t seed) {
  Image img = asphaltNoise(size, asphalt, 0.08f, seed);
  const int s = img.width;
  // At size 160, line is 4 and edge is 8: the edge lines cover x 8 to 11 and 148 to 151, the
  // centre line x 77 to 81.
  const int line = std::max(s / 40, 1);
  const int edge = std::max(s / 20, 1);
  for (int y = 0; y < img.height; ++y) {
    const bool dash = y < img.height / 2;
    for (int x = 0; x < s; ++x) {
      const bool edgeLine = (x >= edge && x < edge + line) || (x >= s - edge - line && x < s - edge);
      const bool centreLine = dash && x >= s / 2 - line / 2 - 1 && x < s / 2 + (line + 1) / 2;
      if (edgeLine || centreLine) put(img, x, y, paint);
    }
  }
  return img;
}

Image asphaltNoise(int size, const glm::vec4& base, float amount, uint32_t seed) {
  Image img = blank(size, size);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // Maps the hash to -1..1, so an amount of 0.08 scales brightness by 0.92 to 1.08.
      const float n = noise(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) * 2.0f - 1.0f;
      put(img, x, y, shade(base, n * amount));
    }
  return img;
}

}  // namespace tc::texgen
