#pragma once

namespace tc {

struct TextureOptions {
  bool repeat = true;   ///< tile outside 0..1, else clamp to the edge
  bool smooth = true;   ///< linear filtering, else nearest (pixel art, lookup tables)
  bool mipmaps = true;  ///< smooth minification at a distance
};

}  // namespace tc
