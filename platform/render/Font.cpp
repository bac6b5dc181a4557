/*
 * Bakes fixed character ranges of a TrueType font into one atlas and lays out UTF-8 text from it.
 * Loading reads the file, takes the metrics and packs the glyphs, trying taller atlases until they
 * fit. Metrics and pen positions are kept in bake pixels and scaled by pixelSize / bakeHeight on
 * the way out. Measuring and layout share the line width routine, so alignment agrees with the
 * measured width.
 */
#include "platform/render/Font.h"

#include <stb/stb_truetype.h>

#include <array>
#include <fstream>

namespace tc {
namespace {

struct Range {
  int first;
  int count;
};
// Together 203 characters. Their order fixes the glyph index: 'A' (65) is 33, and 'é' (233) is 95
// + 233 - 160 = 168.
constexpr std::array<Range, 6> kRanges = {
    {{32, 95}, {160, 96}, {0x2013, 2}, {0x2018, 8}, {0x2026, 1}, {0x20AC, 1}}};

/// Decodes the next UTF-8 character from `text` at `i` and moves past it; malformed bytes give 0xFFFD.
uint32_t nextCodepoint(std::string_view text, size_t& i) {
  const auto c = static_cast<unsigned char>(text[i++]);
  if (c < 0x80) return c;
  // The lead byte tells how many continuation bytes follow; -1 marks a continuation byte where a
  // character should start.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || c >= 0xF8) return 0xFFFD;
  // The mask drops the length bits. For 'é' (C3 A9), 0xC3 & 0x1F is 3, and 3 * 64 + 0x29 gives
  // 233.
  uint32_t cp = c & (0x3Fu >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so it starts the next character. A '\n'
    // after a cut-off character therefore still ends the line.
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3Fu);
  }
  return cp;
}

}  // namespace

struct Font::Impl {
  // `info` points into these bytes for as long as kerning is looked up, so they must stay
  // unchanged after loading.
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  float bakeHeight = 64.0f;
  float bakeScale = 1.0f;  ///< font units to bake pixels
  float ascentPx = 0.0f, lineAdvancePx = 0.0f;
  int atlasW = 0, atlasH = 0;
  std::vector<uint8_t> atlas;
  std::vector<stbtt_packedchar> glyphs;  ///< kRanges one after the other
  int questionMark = 0;

  /// Index into `glyphs`, '?' for characters outside the baked ranges.
  int glyphIndex(uint32_t cp) const {
    int base = 0;
    for (const Range& r : kRanges) {
      if (cp >= static_cast<uint32_t>(r.first) && cp < static_cast<uint32_t>(r.first + r.count))
        return base + static_cast<int>(cp) - r.first;
      base += r.count;
    }
    return questionMark;
  }

  // Kerning comes in font units and is scaled to bake pixels, so it can be added to the glyph
  // advances.
  float kern(uint32_t a, uint32_t b) const {
    return static_cast<float>(
               stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b))) *
           bakeScale;
  }

  /// Width of the line starting at `begin`, in bake pixels; `end` is set to its end.
  float lineWidth(std::string_view text, size_t begin, size_t& end) const {
    float x = 0.0f;
    // 0 means there is no previous character, so the first glyph of a line gets no kerning.
    uint32_t prev = 0;
    size_t i = begin;
    while (i < text.size() && text[i] != '\n') {
      const uint32_t cp = nextCodepoint(text, i);
      if (prev) x += kern(prev, cp);
      x += glyphs[static_cast<size_t>(glyphIndex(cp))].xadvance;
      prev = cp;
    }
    end = i;
    return x;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::string& ttfPath, std::string* error, float bakePixelHeight) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Font> {
    if (error) *error = ttfPath + ": " + why;
    return nullptr;
  };
  auto impl = std::make_unique<Impl>();
  // Opening at the end makes tellg give the file size.
  std::ifstream in(ttfPath, std::ios::binary | std::ios::ate);
  if (!in) return fail("cannot open font file");
  const std::streamoff size = in.tellg();
  if (size < 0 || size > (64 << 20)) return fail("cannot read font file");
  impl->ttf.resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(impl->ttf.data()), size)) return fail("cannot read font file");
  // Too short for a font header, or not a font: stb_truetype would read out of bounds.
  const int fontOffset = impl->ttf.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(impl->ttf.data(), 0);
  if (fontOffset < 0 || !stbtt_InitFont(&impl->info, impl->ttf.data(), fontOffset))
    return fail("not a TrueType font");

  impl->bakeHeight = bakePixelHeight;
  impl->bakeScale = stbtt_ScaleForPixelHeight(&impl->info, bakePixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
  impl->ascentPx = static_cast<float>(ascent) * impl->bakeScale;
  // Descent is negative below the baseline, so subtracting it adds. With 800, -200 and 100 units
  // the advance is 1100 units, or 70.4 pixels at a bake height of 64.
  impl->lineAdvancePx = static_cast<float>(ascent - descent + gap) * impl->bakeScale;

  int total = 0;
  for (const Range& r : kRanges) total += r.count;
  impl->glyphs.assign(static_cast<size_t>(total), stbtt_packedchar{});
  std::array<stbtt_pack_range, kRanges.size()> ranges{};
  int offset = 0;
  for (size_t i = 0; i < kRanges.size(); ++i) {
    ranges[i].font_size = bakePixelHeight;
    ranges[i].first_unicode_codepoint_in_range = kRanges[i].first;
    ranges[i].num_chars = kRanges[i].count;
    // Each range writes its own slice of `glyphs`, in the order glyphIndex counts on. The vector
    // must not be resized while these pointers are in use.
    ranges[i].chardata_for_range = impl->glyphs.data() + offset;
    offset += kRanges[i].count;
  }
  // Padding keeps neighbouring glyphs apart in the smaller mipmap levels.
  const int padding = 4;
  // Tries heights 512, 1024, 2048 and 4096 at a fixed width, each time with a cleared atlas.
  for (int height = 512; height <= 4096; height *= 2) {
    impl->atlasW = 1024;
    impl->atlasH = height;
    impl->atlas.assign(static_cast<size_t>(impl->atlasW) * static_cast<size_t>(height), 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, impl->atlas.data(), impl->atlasW, height, 0, padding, nullptr))
      return fail("cannot start baking the font");
    stbtt_PackSetSkipMissingCodepoints(&pc, 1);
    const int packed =
        stbtt_PackFontRanges(&pc, impl->ttf.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
    stbtt_PackEnd(&pc);
    if (packed) {
      // '?' lies in the first range, so this lookup does not depend on the fallback it sets.
      impl->questionMark = impl->glyphIndex('?');
      // The constructor is private, which rules out make_unique.
      return std::unique_ptr<Font>(new Font(std::move(impl)));
    }
  }
  return fail("glyphs do not fit the atlas");
}

float Font::lineAdvance(float pixelSize) const {
  return impl_->lineAdvancePx * pixelSize / impl_->bakeHeight;
}
float Font::ascent(float pixelSize) const {
  return impl_->ascentPx * pixelSize / impl_->bakeHeight;
}

// Empty text measures zero, yet a trailing '\n' counts as one more line. Two lines at size 20 with
// an advance of 22 are 42 high.
glm::vec2 Font::measure(std::string_view text, float pixelSize) const {
  if (text.empty()) return {0.0f, 0.0f};
  const float k = pixelSize / impl_->bakeHeight;
  float widest = 0.0f;
  int lines = 0;
  size_t i = 0;
  while (true) {
    size_t end = i;
    widest = std::max(widest, impl_->lineWidth(text, i, end));
    ++lines;
    if (end >= text.size()) break;
    i = end + 1;
  }
  return {widest * k, static_cast<float>(lines - 1) * lineAdvance(pixelSize) + pixelSize};
}

void Font::layout(std::string_view text, float x, float y, float pixelSize, TextAlign align,
                  std::vector<GlyphQuad>& out) const {
  const Impl& f = *impl_;
  const float k = pixelSize / f.bakeHeight;
  float top = y;
  size_t i = 0;
  // `<=` lets a trailing '\n' produce its empty last line; after the last line `i` becomes size +
  // 1 and the loop ends.
  while (i <= text.size()) {
    size_t end = i;
    // The width is needed before any glyph is placed, and the same call finds the line's end. With
    // x = 100 and a width of 40, centred text starts at 80 and right-aligned text at 60.
    const float width = f.lineWidth(text, i, end) * k;
    float left = x;
    if (align == TextAlign::Center) left -= width * 0.5f;
    if (align == TextAlign::Right) left -= width;
    const float baseline = top + ascent(pixelSize);
    float pen = 0.0f;  // bake pixels from the line's left edge
    uint32_t prev = 0;
    while (i < end) {
      const uint32_t cp = nextCodepoint(text, i);
      if (prev) pen += f.kern(prev, cp);
      prev = cp;
      float px = pen, py = 0.0f;
      stbtt_aligned_quad q;
      // Advances `px` by the glyph's width and returns the quad relative to a baseline at 0. The
      // final 0 turns off snapping to whole pixels, which would spoil scaled text.
      stbtt_GetPackedQuad(f.glyphs.data(), f.atlasW, f.atlasH, f.glyphIndex(cp), &px, &py, &q, 0);
      // Glyphs without area, such as spaces, move the pen but add no quad.
      if (q.x1 > q.x0 && q.y1 > q.y0)
        out.push_back({{left + q.x0 * k, baseline + q.y0 * k},
                       {left + q.x1 * k, baseline + q.y1 * k},
                       {q.s0, q.t0},
                       {q.s1, q.t1}});
      pen = px;
    }
    top += lineAdvance(pixelSize);
    i = end + 1;
  }
}

int Font::atlasWidth() const {
  return impl_->atlasW;
}
int Font::atlasHeight() const {
  return impl_->atlasH;
}
// One byte of coverage per pixel, atlasWidth() per row without gaps. The reference is valid as
// long as the Font lives.
const std::vector<uint8_t>& Font::atlas() const {
  return impl_->atlas;
}

}  // namespace tc
