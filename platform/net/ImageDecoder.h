#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

/// A decoded picture: width x height pixels of 4 bytes (R, G, B, A), rows top to bottom.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

/// Decodes PNG, JPEG, GIF and BMP (other formats are refused unread). The
/// dimensions are read from the header first: a picture wider or taller than maxSide pixels is
/// refused without decoding it. On failure returns false and puts the reason in *why.
bool decodeImage(std::string_view bytes, int maxSide, DecodedImage& out, std::string* why);

}  // namespace tc
