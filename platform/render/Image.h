#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tc {

/// An 8-bit RGBA picture, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
};

/// Reads a PNG, JPEG, BMP, TGA or GIF file; nothing, with the reason, when it cannot be decoded.
std::optional<Image> loadImage(const std::string& path, std::string* error = nullptr);
/// Decodes an image held in memory (for instance a downloaded one).
std::optional<Image> decodeImage(const uint8_t* data, size_t size, std::string* error = nullptr);
/// Writes `width` x `height` RGB pixels, top row first, as a PNG file.
bool writePngRGB(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string* error = nullptr);

}  // namespace tc
