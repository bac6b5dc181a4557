// The icon is shapes as distances in a unit square, sampled 4x4 per pixel, so every size is drawn
// from the same description rather than scaled from another.
#include "app/AppIcon.h"

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

// Straight alpha, not premultiplied: r, g and b keep their full value however small a is, each
// channel running 0 to 1.
struct Rgba {
  float r, g, b, a;
};

// Source-over blending. The mix is divided by the combined alpha to stay straight, so two clear
// colours return early rather than divide by zero.
Rgba over(Rgba top, Rgba under) {
  const float a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

// Projects the point onto the line and clamps to the segment, so a distance threshold draws a bar
// with round ends. The two ends must differ, or the division is by zero.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

/// The icon's colour at a point of the unit square (y down).
Rgba sample(float x, float y) {
  // Rounded tile.
  const float r = 0.18f, cx = std::clamp(x, r, 1 - r), cy = std::clamp(y, r, 1 - r);
  // The clamp moves the point to the nearest spot of an inner square, so only corners can exceed
  // r: (0, 0) is 0.25 away and clear, (0, 0.5) is 0.18 away and kept.
  if (std::hypot(x - cx, y - cy) > r) return {0, 0, 0, 0};
  Rgba c{0.10f + 0.12f * y, 0.11f + 0.06f * y, 0.20f + 0.05f * y, 1};  // dusk sky
  if (y > 0.58f) {                                                     // ground and the road
    c = {0.17f, 0.18f, 0.22f, 1};
    // Half the road's width: 0.04 at the horizon, about 0.5 at y = 1, where it fills the tile.
    const float half = 0.04f + (y - 0.58f) * 1.1f;
    if (std::abs(x - 0.5f) < half) c = {0.32f, 0.33f, 0.37f, 1};
    // Centre dashes: seven on-off periods per half tile height, widening towards the viewer.
    if (std::abs(x - 0.5f) < 0.012f + (y - 0.58f) * 0.05f && std::fmod(y * 14.0f, 1.0f) < 0.5f)
      c = {0.95f, 0.9f, 0.7f, 1};
  }
  const Rgba orange{0.96f, 0.6f, 0.12f, 1}, dark{0.05f, 0.05f, 0.07f, 1};
  // Wheels: dark tyres with orange rims.
  for (float wx : {0.28f, 0.72f}) {
    const float d = std::hypot(x - wx, y - 0.66f);
    if (d < 0.15f) c = over(dark, c);
    if (std::abs(d - 0.095f) < 0.022f) c = over(orange, c);
    if (d < 0.03f) c = over(orange, c);
  }
  // Frame, fork and handlebar.
  const float frame = std::min(
      {segmentDistance(x, y, 0.28f, 0.66f, 0.47f, 0.45f), segmentDistance(x, y, 0.47f, 0.45f, 0.66f, 0.45f),
       segmentDistance(x, y, 0.72f, 0.66f, 0.64f, 0.36f), segmentDistance(x, y, 0.60f, 0.34f, 0.70f, 0.32f),
       segmentDistance(x, y, 0.47f, 0.55f, 0.66f, 0.45f)});
  // The smallest of the distances joins the bars into one shape; 0.035 is half their thickness.
  if (frame < 0.035f) c = over(orange, c);
  // Engine block, tank and seat.
  if (std::abs(x - 0.52f) < 0.09f && std::abs(y - 0.54f) < 0.06f) c = over({0.55f, 0.56f, 0.6f, 1}, c);
  if (segmentDistance(x, y, 0.47f, 0.42f, 0.6f, 0.41f) < 0.06f) c = over(orange, c);
  if (segmentDistance(x, y, 0.27f, 0.43f, 0.42f, 0.42f) < 0.035f) c = over({0.92f, 0.92f, 0.95f, 1}, c);
  // Exhaust.
  if (segmentDistance(x, y, 0.30f, 0.58f, 0.48f, 0.60f) < 0.018f) c = over({0.75f, 0.75f, 0.8f, 1}, c);
  return c;
}

}  // namespace

std::vector<std::uint8_t> AppIcon::draw(int size) {
  constexpr int kSub = 4;
  std::vector<std::uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          // Samples sit at the centres of the 4x4 cells: at size 8 the first x is 0.125 / 8.
          const Rgba c = sample((static_cast<float>(px) + (sx + 0.5f) / kSub) / static_cast<float>(size),
                                (static_cast<float>(py) + (sy + 0.5f) / kSub) / static_cast<float>(size));
          // Weighted by alpha, so clear samples, which are black, don't darken the rounded
          // corners.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      std::uint8_t* p = &pixels[(static_cast<size_t>(py) * size + px) * 4];
      const float n = kSub * kSub;
      // Colour is divided by the alpha sum, alpha by the sample count: 4 opaque samples of 16 keep
      // their full colour with alpha 64.
      p[0] = static_cast<std::uint8_t>(a > 0 ? std::lround(255 * r / a) : 0);
      p[1] = static_cast<std::uint8_t>(a > 0 ? std::lround(255 * g / a) : 0);
      p[2] = static_cast<std::uint8_t>(a > 0 ? std::lround(255 * b / a) : 0);
      p[3] = static_cast<std::uint8_t>(std::lround(255 * a / n));
    }
  return pixels;
}

}  // namespace tc
