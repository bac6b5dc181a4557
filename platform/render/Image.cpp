#include "platform/render/Image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace tc {
namespace {

std::optional<Image> takePixels(unsigned char* pixels, int w, int h, std::string* error) {
  if (!pixels) {
    if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode image";
    return std::nullopt;
  }
  Image image;
  image.width = w;
  image.height = h;
  image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return image;
}

}  // namespace

std::optional<Image> loadImage(const std::string& path, std::string* error) {
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  auto image = takePixels(pixels, w, h, error);
  if (!image && error) *error = path + ": " + *error;
  return image;
}

std::optional<Image> decodeImage(const uint8_t* data, size_t size, std::string* error) {
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) {
    if (error) *error = "no image data";
    return std::nullopt;
  }
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  return takePixels(pixels, w, h, error);
}

bool writePngRGB(const std::string& path, int width, int height, const uint8_t* rgb, std::string* error) {
  if (width <= 0 || height <= 0 || !rgb) {
    if (error) *error = "nothing to write";
    return false;
  }
  if (stbi_write_png(path.c_str(), width, height, 3, rgb, width * 3) == 0) {
    if (error) *error = path + ": cannot write PNG (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

}  // namespace tc
