#include "platform/render/TextureStore.h"

#include <epoxy/gl.h>

#include "platform/core/Log.h"

namespace tc {

TextureStore::TextureStore() {
  entries_.emplace_back();
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = upload(1, 1, white, false, TextureOptions{true, false, false});
}

TextureStore::~TextureStore() {
  for (const Entry& e : entries_)
    if (e.gl) glDeleteTextures(1, &e.gl);
  glDeleteTextures(1, &white_);
}

unsigned TextureStore::upload(int width, int height, const uint8_t* pixels, bool coverage,
                              const TextureOptions& options) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (coverage) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  const GLint mag = options.smooth ? GL_LINEAR : GL_NEAREST;
  GLint min = mag;
  if (options.mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    min = options.smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  }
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
  if (id.value == 0 || id.value >= entries_.size() || entries_[id.value].gl == 0) return;
  Entry& e = entries_[id.value];
  glDeleteTextures(1, &e.gl);
  if (!e.name.empty()) {
    auto it = byName_.find(e.name);
    if (it != byName_.end() && it->second == id.value) byName_.erase(it);
  }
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
    if (it == byName_.end() && reported_.insert(names[i]).second)
      Log::error("renderer: no texture named '" + names[i] + "', drawing untextured");
  }
}

}  // namespace tc
