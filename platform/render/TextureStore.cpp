/*
 * Keeps GL textures in a growing table whose index is the id handed out, beside a map from name to
 * id. New pixels go through upload, which fills the base level, adds smaller levels built by halve
 * when asked and sets the sampling state; the result is then appended as an entry. Slot 0 stands
 * for no texture, and glName answers it, an out-of-range id or a destroyed slot with the white
 * texture made in the constructor. A GL context must be current at construction and destruction as
 * well as for uploads.
 */
#include "platform/render/TextureStore.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/core/Log.h"

namespace tc {

TextureStore::TextureStore() {
  // Occupies index 0, so the first real texture gets id 1 and a zero id can mean none.
  entries_.emplace_back();
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = upload(1, 1, white, false, TextureOptions{true, false, false});
}

TextureStore::~TextureStore() {
  for (const Entry& e : entries_)
    if (e.gl) glDeleteTextures(1, &e.gl);
  glDeleteTextures(1, &white_);
}

namespace {

/// Next mipmap level: each texel the average of up to 2x2 texels of `src` (edges clamp).
void halve(const std::vector<uint8_t>& src, int w, int h, int channels, std::vector<uint8_t>& dst, int& dw,
           int& dh) {
  // Rounds down but stays at 1 or more. An odd size above 1 leaves its last column or row out:
  // width 5 gives 2 texels, from columns 0-1 and 2-3. At width 1 both samples clamp to column 0.
  dw = std::max(w / 2, 1);
  dh = std::max(h / 2, 1);
  dst.resize(static_cast<size_t>(dw) * static_cast<size_t>(dh) * static_cast<size_t>(channels));
  for (int y = 0; y < dh; ++y) {
    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
    for (int x = 0; x < dw; ++x) {
      const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      for (int c = 0; c < channels; ++c) {
        auto at = [&](int px, int py) {
          return static_cast<int>(
              src[(static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)) *
                      static_cast<size_t>(channels) +
                  static_cast<size_t>(c)]);
        };
        const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
        // Adding 2 before dividing by 4 rounds to nearest: a sum of 6 gives 2, where plain
        // division would give 1.
        dst[(static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)) *
                static_cast<size_t>(channels) +
            static_cast<size_t>(c)] = static_cast<uint8_t>((sum + 2) / 4);
      }
    }
  }
}

}  // namespace

unsigned TextureStore::upload(int width, int height, const uint8_t* pixels, bool coverage,
                              const TextureOptions& options) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // GL assumes rows start on 4-byte boundaries by default; one-channel rows are tightly packed, so
  // a width such as 5 would be read skewed without this.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLint internal = coverage ? GL_R8 : GL_RGBA8;
  const GLenum format = coverage ? GL_RED : GL_RGBA;
  const int channels = coverage ? 1 : 4;
  glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  int levels = 1;
  if (options.mipmaps && (width > 1 || height > 1)) {
    // Built here rather than with glGenerateMipmap: the software rasteriser compiles a shader for
    // that on first use, which costs more than the whole box filter.
    std::vector<uint8_t> a(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) *
                                                static_cast<size_t>(channels));
    std::vector<uint8_t> b;
    int w = width, h = height;
    // Continues until both sides are 1: an 8x2 image adds 4x1, 2x1 and 1x1, so levels ends at 4.
    // The swap makes the level just built the source of the next and reuses both buffers.
    while (w > 1 || h > 1) {
      int nw = 0, nh = 0;
      halve(a, w, h, channels, b, nw, nh);
      glTexImage2D(GL_TEXTURE_2D, levels++, internal, nw, nh, 0, format, GL_UNSIGNED_BYTE, b.data());
      std::swap(a, b);
      w = nw;
      h = nh;
    }
  }
  // The default maximum level is far higher than what is uploaded; naming the real last level
  // keeps the mipmap chain complete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  if (coverage) {
    // Red, green and blue read as 1 and alpha reads the stored channel, so the shader that
    // multiplies colour by texture needs no special case for glyphs.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  const GLint mag = options.smooth ? GL_LINEAR : GL_NEAREST;
  GLint min = mag;
  // One mipmap level per sample: trilinear filtering doubles texture fetches on a software
  // rasteriser for a difference the flat low-poly look does not show.
  if (levels > 1) min = options.smooth ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

TextureId TextureStore::create(int width, int height, const uint8_t* rgba, std::string_view name,
                               const TextureOptions& options) {
  if (width <= 0 || height <= 0 || !rgba) return {};
  Entry e{upload(width, height, rgba, false, options), width, height, std::string(name)};
  if (!e.name.empty()) {
    auto it = byName_.find(e.name);
    // The old holder goes before the new entry is appended. destroy also erases the name's
    // mapping, which is written again below with the new id.
    if (it != byName_.end()) destroy(TextureId{it->second});
  }
  entries_.push_back(std::move(e));
  const auto id = static_cast<uint32_t>(entries_.size() - 1);
  if (!entries_.back().name.empty()) byName_[entries_.back().name] = id;
  return TextureId{id};
}

TextureId TextureStore::createCoverage(int width, int height, const uint8_t* coverage) {
  if (width <= 0 || height <= 0 || !coverage) return {};
  entries_.push_back(
      {upload(width, height, coverage, true, TextureOptions{false, true, true}), width, height, {}});
  return TextureId{static_cast<uint32_t>(entries_.size() - 1)};
}

void TextureStore::destroy(TextureId id) {
  // Zero, out-of-range and already destroyed ids are ignored, so destroying twice is harmless.
  if (id.value == 0 || id.value >= entries_.size() || entries_[id.value].gl == 0) return;
  Entry& e = entries_[id.value];
  glDeleteTextures(1, &e.gl);
  if (!e.name.empty()) {
    auto it = byName_.find(e.name);
    // Drops the name only while it still points at this id, leaving a mapping to another texture
    // alone.
    if (it != byName_.end() && it->second == id.value) byName_.erase(it);
  }
  // The slot is emptied but not reused, so a stale id draws white instead of some later texture.
  e = Entry{};
}

TextureId TextureStore::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? TextureId{} : TextureId{it->second};
}

glm::ivec2 TextureStore::size(TextureId id) const {
  if (id.value == 0 || id.value >= entries_.size()) return {0, 0};
  return {entries_[id.value].width, entries_[id.value].height};
}

unsigned TextureStore::glName(TextureId id) const {
  if (id.value == 0 || id.value >= entries_.size() || entries_[id.value].gl == 0) return white_;
  return entries_[id.value].gl;
}

void TextureStore::resolve(const std::vector<std::string>& names, std::vector<TextureId>& out) {
  out.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) {
      out[i] = {};
      continue;
    }
    auto it = byName_.find(names[i]);
    out[i] = it == byName_.end() ? TextureId{} : TextureId{it->second};
    // The reported set outlives the call: a name missing on each resolve logs one error, yet it is
    // looked up anew and starts working once a texture with that name is created.
    if (it == byName_.end() && !reported_.contains(names[i])) {
      reported_.insert(names[i]);
      Log::error("renderer: no texture named '" + names[i] + "', drawing untextured");
    }
  }
}

}  // namespace tc
