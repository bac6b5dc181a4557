#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/Image.h"

namespace tc {

/// Pictures by name for materials (Material::texture) and UI images (UIImage::texture), made at
/// run time by game code (generated road markings, signs). Plain pixels, no GL: the scene
/// renderer uploads what it draws. Main thread only; process-wide.
class TextureLibrary {
 public:
  struct Entry {
    Image image;
    /// Changes every time the name is registered again.
    uint64_t version = 0;
  };

  /// Registers (or replaces) a picture; false for an empty name or an empty image.
  static bool registerTexture(const std::string& name, Image image);
  static std::shared_ptr<const Entry> find(std::string_view name);
  /// Forgets every registered picture (tests).
  static void clear();
};

}  // namespace tc
