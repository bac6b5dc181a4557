/*
 * Turns names and run-time pictures into renderer textures and remembers the results. A new name
 * is looked up in the TextureLibrary, then among the renderer's own textures, then on disk.
 * Pictures are cached by address, with a weak pointer to tell when one has died.
 */
#include "platform/view/ViewTextures.h"

#include <filesystem>
#include <iostream>

#include "platform/render/Renderer.h"
#include "platform/view/TextureLibrary.h"

namespace tc {

ViewTextures::ViewTextures(Renderer& renderer, std::string contentDir)
    : renderer_(renderer), contentDir_(std::move(contentDir)) {}

ViewTextures::~ViewTextures() {
  for (auto& [ptr, p] : pictures_) renderer_.destroyTexture(p.id);
}

TextureId ViewTextures::named(const std::string& name) {
  if (name.empty()) return {};
  auto it = named_.find(name);
  if (it != named_.end()) {
    // Only names from the library are checked again; what came from elsewhere, or was not found,
    // stays as it was first resolved.
    if (!it->second.fromLibrary) return it->second.id;
    auto entry = TextureLibrary::find(name);
    // A name dropped from the library keeps its last texture.
    if (!entry || entry->version == it->second.version) return it->second.id;
    it->second.id = renderer_.createTexture(entry->image, name);
    it->second.version = entry->version;
    return it->second.id;
  }
  Named n;
  if (auto entry = TextureLibrary::find(name)) {
    n.id = renderer_.createTexture(entry->image, name);
    n.version = entry->version;
    n.fromLibrary = true;
  } else if (TextureId known = renderer_.findTexture(name)) {
    n.id = known;
  } else {
    const std::string path = contentDir_ + "/textures/" + name;
    std::error_code ec;
    std::string error = "no such file";
    // Passing ec makes a file system error count as a missing file instead of throwing.
    if (!contentDir_.empty() && std::filesystem::is_regular_file(path, ec)) {
      if (auto image = loadImage(path, &error)) n.id = renderer_.createTexture(*image, name);
    }
    if (!n.id) std::cerr << "texture '" << name << "' not found (" << error << "): drawn untextured\n";
  }
  // Failures are stored too, so the disk search and the message happen once per name.
  named_.emplace(name, n);
  return n.id;
}

TextureId ViewTextures::picture(const std::shared_ptr<const Image>& image) {
  if (!image || image->empty()) return {};
  auto it = pictures_.find(image.get());
  if (it != pictures_.end()) {
    // A matching address alone proves nothing; the weak pointer shows whether the uploaded picture
    // is still alive.
    if (!it->second.image.expired()) return it->second.id;
    // The address was reused by a new picture.
    renderer_.destroyTexture(it->second.id);
    pictures_.erase(it);
  }
  TextureId id = renderer_.createTexture(*image);
  pictures_.emplace(image.get(), Picture{image, id});
  return id;
}

void ViewTextures::collect() {
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.image.expired()) {
      renderer_.destroyTexture(it->second.id);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tc
