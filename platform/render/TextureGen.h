#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/render/Image.h"

/// Textures generated in code. Colours are RGBA in 0..1; every texture tiles seamlessly.
namespace tc::texgen {

/// `size` x `size` pixels, `cells` squares a side, starting with `a` at the top-left.
Image checker(int size, int cells, const glm::vec4& a, const glm::vec4& b);
/// Vertical bands across the width (u), `count` pairs of `a` then `b`.
Image stripes(int width, int height, int count, const glm::vec4& a, const glm::vec4& b);
/// Road surface for roadRibbon uvs: solid edge lines near u = 0 and u = 1 and a dashed centre
/// line (one dash per texture height) over `asphalt`, with a little noise.
Image roadMarkings(int size, const glm::vec4& asphalt, const glm::vec4& paint, uint32_t seed = 1);
/// `base` with per-pixel brightness noise of up to ±`amount`, the same for the same seed.
Image asphaltNoise(int size, const glm::vec4& base, float amount, uint32_t seed = 1);

}  // namespace tc::texgen
