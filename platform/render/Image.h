#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

/// An 8-bit RGBA picture, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
};

/// What one decode may cost. The header's dimensions are checked first: a picture wider or
/// taller than maxSide, or whose pixels would take more than maxBytes, is refused undecoded.
struct ImageLimits {
  int maxSide = 4096;
  std::size_t maxBytes = std::size_t{64} << 20;  ///< of the decoded RGBA pixels
};

/// The one image decoder of the engine, for content files and pictures from the web alike.
/// Reads PNG, JPEG, GIF and BMP; other formats are refused unread. A PNG is inflated no further
/// than its header's size implies: pixel data beyond it (a small file that inflates to gigabytes)
/// refuses the picture. Every allocation of the decoder is counted against a budget derived
/// from the limits, so no file makes one decode hold much more than its picture. Thread-safe.
/// On failure returns nothing and puts the reason in *why.
std::optional<Image> decodeImage(std::string_view bytes, const ImageLimits& limits,
                                 std::string* why = nullptr);
/// As above with the default limits and a largest side of `maxSide`; true on success.
bool decodeImage(std::string_view bytes, int maxSide, Image& out, std::string* why);

/// The most bytes the decoder held at once during this thread's last decodeImage(), and their
/// total over that decode (for the fuzz target's check of the work done).
std::size_t lastDecodePeakBytes();
std::size_t lastDecodeAllocatedBytes();

/// Reads an image file (a regular file of at most 16 MB) and decodes it; nothing, with the
/// reason naming the file, when it cannot be read or decoded.
std::optional<Image> loadImage(const std::string& path, std::string* error = nullptr);
/// Writes `width` x `height` RGB pixels, top row first, as a PNG file.
bool writePngRGB(const std::string& path, int width, int height, const uint8_t* rgb,
                 std::string* error = nullptr);

}  // namespace tc
