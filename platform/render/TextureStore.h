#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/render/RenderTypes.h"
#include "platform/render/TextureOptions.h"

namespace tc {

/// GL textures by id and by name. Internal to the renderer; needs a current context.
class TextureStore {
 public:
  TextureStore();
  ~TextureStore();
  TextureStore(const TextureStore&) = delete;
  TextureStore& operator=(const TextureStore&) = delete;

  /// RGBA pixels, top row first. A non-empty name makes the texture findable by it; a name in
  /// use moves to the new texture and the old one is destroyed.
  TextureId create(int width, int height, const uint8_t* rgba, std::string_view name,
                   const TextureOptions& options);
  /// A single-channel coverage texture sampled as white with that alpha (font atlases).
  TextureId createCoverage(int width, int height, const uint8_t* coverage);
  void destroy(TextureId id);
  TextureId find(std::string_view name) const;
  glm::ivec2 size(TextureId id) const;
  /// GL name; the plain white texture for none or unknown ids.
  unsigned glName(TextureId id) const;
  /// Texture ids for `names` (by index); an unknown name is reported once and draws untextured.
  void resolve(const std::vector<std::string>& names, std::vector<TextureId>& out);

 private:
  struct Entry {
    unsigned gl = 0;
    int width = 0, height = 0;
    std::string name;
  };
  unsigned upload(int width, int height, const uint8_t* pixels, bool coverage, const TextureOptions& options);

  std::vector<Entry> entries_;
  std::unordered_map<std::string, uint32_t> byName_;
  std::unordered_set<std::string> reported_;
  unsigned white_ = 0;
};

}  // namespace tc
