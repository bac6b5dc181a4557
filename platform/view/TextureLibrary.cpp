/*
 * Keeps pictures in one process-wide table, each behind a shared pointer and stamped from a single
 * counter, so that a user of a picture can tell by its version that the name was registered again.
 */
#include "platform/view/TextureLibrary.h"

#include <map>

namespace tc {

namespace {
struct Registry {
  std::map<std::string, std::shared_ptr<const TextureLibrary::Entry>, std::less<>> entries;
  uint64_t nextVersion = 1;
};
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

bool TextureLibrary::registerTexture(const std::string& name, Image image) {
  // Four bytes per pixel: a 2x3 picture must bring exactly 24.
  if (name.empty() || image.empty() ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return false;
  Registry& r = registry();
  auto e = std::make_shared<Entry>();
  e->image = std::move(image);
  e->version = r.nextVersion++;
  r.entries[name] = std::move(e);
  return true;
}

std::shared_ptr<const TextureLibrary::Entry> TextureLibrary::find(std::string_view name) {
  Registry& r = registry();
  auto it = r.entries.find(name);
  return it == r.entries.end() ? nullptr : it->second;
}

// The version counter runs on, so a name registered again afterwards still gets a new number.
void TextureLibrary::clear() {
  registry().entries.clear();
}

}  // namespace tc
