/*
 * Loads a picture by reading the whole file and passing its bytes to decodeImage, and writes RGB
 * pixels out as PNG.
 */
#include "platform/render/Image.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstring>

#include "platform/core/FileRead.h"

namespace tc {

std::optional<Image> loadImage(const std::string& path, std::string* error) {
  std::string bytes, why;
  if (readRegularFile(path, FileCaps::kImage, bytes, why) != FileReadStatus::Ok) {
    // An empty reason is taken to mean that the file does not exist.
    if (error) *error = why.empty() ? path + ": cannot open file (it does not exist)" : why;
    return std::nullopt;
  }
  auto image = decodeImage(bytes, ImageLimits{}, &why);
  if (!image && error) *error = path + ": " + why;
  return image;
}

bool writePngRGB(const std::string& path, int width, int height, const uint8_t* rgb, std::string* error) {
  if (width <= 0 || height <= 0 || !rgb) {
    if (error) *error = "nothing to write";
    return false;
  }
  // The last argument is the row stride: rows must be tightly packed, so 100 pixels take 300
  // bytes.
  if (stbi_write_png(path.c_str(), width, height, 3, rgb, width * 3) == 0) {
    if (error) *error = path + ": cannot write PNG (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

}  // namespace tc
