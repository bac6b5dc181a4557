#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace tc {

/// One glyph's rectangle on screen (y down) and in the atlas (uv 0..1, v down).
struct GlyphQuad {
  glm::vec2 p0, p1;
  glm::vec2 uv0, uv1;
};

/// A TrueType font baked once into a single-channel coverage atlas, covering ASCII, Latin-1 and
/// common punctuation; other characters show as '?'. Text is UTF-8; '\n' starts a new line.
/// Sizes are the font's pixel height (ascender to descender) in whatever units the caller lays out
/// in; metrics scale linearly with it. Needs no GL.
class Font {
 public:
  static std::unique_ptr<Font> load(const std::string& ttfPath, std::string* error = nullptr,
                                    float bakePixelHeight = 64.0f);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  /// Width of the widest line and height of all lines: (lines - 1) * lineAdvance + pixelSize.
  glm::vec2 measure(std::string_view text, float pixelSize) const;
  /// Distance from one line's top to the next.
  float lineAdvance(float pixelSize) const;
  /// Distance from a line's top to its baseline.
  float ascent(float pixelSize) const;
  /// Appends a quad per visible glyph. `x` is the left edge, centre or right edge of every line
  /// as `align` says; `y` is the top of the first line.
  void layout(std::string_view text, float x, float y, float pixelSize, TextAlign align,
              std::vector<GlyphQuad>& out) const;

  int atlasWidth() const;
  int atlasHeight() const;
  const std::vector<uint8_t>& atlas() const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tc
