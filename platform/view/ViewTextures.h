#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/render/Image.h"
#include "platform/render/RenderTypes.h"

namespace tc {

class Renderer;

/// Makes sure the textures a frame names exist in the renderer: a name the renderer already
/// knows, else a picture of the TextureLibrary (uploaded again when re-registered), else an image
/// file `<contentDir>/textures/<name>`. Run-time pictures (UIImage::picture) are uploaded once per
/// picture and freed once nothing holds the picture any more. A name that resolves to nothing is
/// reported once on stderr and draws untextured.
class ViewTextures {
 public:
  ViewTextures(Renderer& renderer, std::string contentDir);
  ~ViewTextures();
  ViewTextures(const ViewTextures&) = delete;
  ViewTextures& operator=(const ViewTextures&) = delete;

  /// Empty names give no texture.
  TextureId named(const std::string& name);
  TextureId picture(const std::shared_ptr<const Image>& image);
  /// Frees the textures of pictures nobody holds; call once a frame.
  void collect();
  size_t pictureCount() const { return pictures_.size(); }

 private:
  struct Named {
    TextureId id;
    uint64_t version = 0;  ///< of the library entry it came from; 0 otherwise
    bool fromLibrary = false;
  };
  struct Picture {
    std::weak_ptr<const Image> image;
    TextureId id;
  };
  Renderer& renderer_;
  std::string contentDir_;
  std::unordered_map<std::string, Named> named_;
  std::unordered_map<const Image*, Picture> pictures_;
};

}  // namespace tc
