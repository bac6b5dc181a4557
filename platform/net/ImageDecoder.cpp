#include "platform/net/ImageDecoder.h"

#include <stb/stb_image.h>

#include <climits>

namespace tc {

namespace {
bool fail(std::string* why, std::string message) {
  if (why) *why = std::move(message);
  return false;
}
}  // namespace

bool decodeImage(std::string_view bytes, int maxSide, DecodedImage& out, std::string* why) {
  out = DecodedImage{};
  if (bytes.empty()) return fail(why, "bad image: empty body");
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail(why, "bad image: body too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
    return fail(why, std::string("bad image: ") + stbi_failure_reason());
  }
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
    return fail(why, "image too large: " + std::to_string(width) + "x" + std::to_string(height) + " (max " +
                         std::to_string(maxSide) + "x" + std::to_string(maxSide) + ")");
  }
  int decodedWidth = 0, decodedHeight = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &channels, 4);
  if (!pixels) return fail(why, std::string("bad image: ") + stbi_failure_reason());
  // The header was checked above, but the decoder's own answer is what sizes the copy.
  if (decodedWidth != width || decodedHeight != height) {
    stbi_image_free(pixels);
    return fail(why, "bad image: header and pixel data disagree on size");
  }
  out.width = width;
  out.height = height;
  out.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace tc
