#include "platform/net/ImageDecoder.h"

#include <stb/stb_image.h>

#include <climits>

namespace tc {

namespace {
bool fail(std::string* why, std::string message) {
  if (why) *why = std::move(message);
  return false;
}

// The formats pictures come in from the web, told by their first bytes. The others the library
// knows (PNM, PSD, HDR, PIC, TGA) are refused before it sees them: its 16-bit PNM path reads
// past its own buffer, and web servers do not send them.
bool isWebImageFormat(std::string_view b) {
  auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  return starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8") || starts("GIF87a") || starts("GIF89a") ||
         starts("BM");
}

// The library's JPEG reader trusts the symbol counts of a Huffman table (DHT segment) and writes
// past the table when they add up to more than 256. Every FF C4 in the file is read as a DHT
// segment, wherever it sits: that covers every segment the reader could see.
bool hasOversizedHuffmanTable(std::string_view b) {
  const auto byte = [&](std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0u; };
  for (std::size_t at = b.find("\xff\xc4"); at != std::string_view::npos; at = b.find("\xff\xc4", at + 1)) {
    long left = static_cast<long>(byte(at + 2) << 8 | byte(at + 3)) - 2;
    std::size_t i = at + 4;
    while (left > 0 && i < b.size()) {
      unsigned symbols = 0;
      for (std::size_t k = 1; k <= 16; ++k) symbols += byte(i + k);
      if (symbols > 256) return true;
      i += 17 + symbols;
      left -= 17 + static_cast<long>(symbols);
    }
  }
  return false;
}
}  // namespace

bool decodeImage(std::string_view bytes, int maxSide, DecodedImage& out, std::string* why) {
  out = DecodedImage{};
  if (bytes.empty()) return fail(why, "bad image: empty body");
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail(why, "bad image: body too large");
  if (!isWebImageFormat(bytes)) return fail(why, "bad image: not a PNG, JPEG, GIF or BMP picture");
  if (hasOversizedHuffmanTable(bytes)) return fail(why, "bad image: corrupt JPEG Huffman table");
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
