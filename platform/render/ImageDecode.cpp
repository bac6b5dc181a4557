// The image decoder's checks around the library that does the decoding (StbImage.cpp): formats
// told by their first bytes, known-bad JPEG tables refused, PNG data inflated at most to its
// header's size, and every allocation counted against a per-decode budget.
#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/render/Image.h"

namespace tc {

namespace detail {
namespace {
/// Per thread: what the decoder holds now, its peak and total in the current decode, and the cap.
struct Budget {
  std::size_t held = 0, peak = 0, total = 0;
  std::size_t cap = SIZE_MAX;
};
thread_local Budget budget;

// Each block carries its size in front, so that frees and reallocations are counted exactly.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* take(std::size_t size, bool zeroed) {
  if (size > budget.cap || budget.held > budget.cap - size) return nullptr;  // the decoder fails "outofmem"
  void* block = zeroed ? std::calloc(1, size + kHeader) : std::malloc(size + kHeader);
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget.held += size;
  budget.total += size;
  budget.peak = std::max(budget.peak, budget.held);
  return static_cast<char*>(block) + kHeader;
}

std::size_t sizeOf(void* pointer) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<char*>(pointer) - kHeader, sizeof size);
  return size;
}
}  // namespace

void* stbiMalloc(std::size_t size) {
  return take(size, true);
}

void stbiFree(void* pointer) {
  if (!pointer) return;
  budget.held -= std::min(budget.held, sizeOf(pointer));
  std::free(static_cast<char*>(pointer) - kHeader);
}

void* stbiRealloc(void* pointer, std::size_t size) {
  if (!pointer) return take(size, true);
  const std::size_t old = sizeOf(pointer);
  void* fresh = take(size, true);
  if (!fresh) return nullptr;
  std::memcpy(fresh, pointer, std::min(old, size));
  stbiFree(pointer);
  return fresh;
}
}  // namespace detail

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
// segment, wherever it sits: that covers every segment the reader could see. Only a JPEG is looked
// at: the same two bytes turn up in the compressed data of any other format.
bool hasOversizedHuffmanTable(std::string_view b) {
  if (b.substr(0, 2) != "\xff\xd8") return false;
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

std::uint32_t bigEndian(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

/// Bytes of filtered scanlines a PNG of this header holds once inflated (all seven passes of an
/// interlaced one); 0 for a header the format does not allow.
std::uint64_t pngRawSize(std::uint64_t w, std::uint64_t h, int depth, int colour, int interlace) {
  int channels = 0;
  switch (colour) {
    case 0:
      channels = 1;
      break;
    case 2:
      channels = 3;
      break;
    case 3:
      channels = 1;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
    default:
      return 0;
  }
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return 0;
  const std::uint64_t bits = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(depth);
  const auto rows = [&](std::uint64_t pw, std::uint64_t ph) -> std::uint64_t {
    return pw == 0 || ph == 0 ? 0 : ph * (1 + (pw * bits + 7) / 8);
  };
  if (interlace == 0) return rows(w, h);
  static const int x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
  static const int dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
  std::uint64_t total = 0;
  for (int p = 0; p < 7; ++p) {
    const std::uint64_t pw = w > static_cast<std::uint64_t>(x0[p]) ? (w - x0[p] + dx[p] - 1) / dx[p] : 0;
    const std::uint64_t ph = h > static_cast<std::uint64_t>(y0[p]) ? (h - y0[p] + dy[p] - 1) / dy[p] : 0;
    total += rows(pw, ph);
  }
  return total;
}

/// Inflates a PNG's pixel data into a buffer of exactly the size its header implies, so that
/// data which would inflate further (a small file that expands to gigabytes) stops there and
/// is refused. True when the PNG may go on to the decoder.
bool pngInflatesToItsHeader(std::string_view b, std::string* why) {
  std::size_t at = 8;
  std::string data;
  std::uint64_t raw = 0;
  bool header = false;
  while (at + 12 <= b.size()) {
    const std::uint32_t length = bigEndian(b, at);
    const std::string_view type = b.substr(at + 4, 4);
    if (length > b.size() - at - 12) return fail(why, "bad image: PNG chunk runs past the end of the file");
    const std::string_view body = b.substr(at + 8, length);
    if (type == "CgBI") return fail(why, "bad image: not a standard PNG");
    if (type == "IHDR" && length >= 13) {
      raw = pngRawSize(bigEndian(body, 0), bigEndian(body, 4), static_cast<unsigned char>(body[8]),
                       static_cast<unsigned char>(body[9]), static_cast<unsigned char>(body[12]));
      header = true;
    } else if (type == "IDAT") {
      data.append(body);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (!header || raw == 0) return true;  // the decoder reports what is wrong with the header
  if (raw > static_cast<std::uint64_t>(INT_MAX) || data.size() > static_cast<std::size_t>(INT_MAX))
    return fail(why, "bad image: PNG too large");
  std::unique_ptr<char[]> out(new char[raw]);
  const int got =
      stbi_zlib_decode_buffer(out.get(), static_cast<int>(raw), data.data(), static_cast<int>(data.size()));
  if (got < 0)
    return fail(why, "bad image: PNG pixel data is damaged or inflates beyond the " + std::to_string(raw) +
                         " bytes its header implies");
  return true;
}

}  // namespace

std::size_t lastDecodePeakBytes() {
  return detail::budget.peak;
}
std::size_t lastDecodeAllocatedBytes() {
  return detail::budget.total;
}

std::optional<Image> decodeImage(std::string_view bytes, const ImageLimits& limits, std::string* why) {
  detail::budget = {};
  if (bytes.empty()) return fail(why, "bad image: empty body"), std::nullopt;
  if (bytes.size() > static_cast<std::size_t>(INT_MAX))
    return fail(why, "bad image: body too large"), std::nullopt;
  if (!isWebImageFormat(bytes))
    return fail(why, "bad image: not a PNG, JPEG, GIF or BMP picture"), std::nullopt;
  if (hasOversizedHuffmanTable(bytes))
    return fail(why, "bad image: corrupt JPEG Huffman table"), std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    return fail(why, std::string("bad image: ") + stbi_failure_reason()), std::nullopt;
  if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide) {
    fail(why, "image too large: " + std::to_string(width) + "x" + std::to_string(height) + " (max " +
                  std::to_string(limits.maxSide) + "x" + std::to_string(limits.maxSide) + ")");
    return std::nullopt;
  }
  const std::size_t pixelBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  if (pixelBytes > limits.maxBytes) {
    fail(why, "image too large: " + std::to_string(width) + "x" + std::to_string(height) + " needs " +
                  std::to_string(pixelBytes) + " bytes of pixels (at most " +
                  std::to_string(limits.maxBytes) + ")");
    return std::nullopt;
  }
  if (bytes.substr(0, 4) == "\x89PNG" && !pngInflatesToItsHeader(bytes, why)) return std::nullopt;
  // The decoder's own working memory: the compressed data, the inflated scanlines (up to twice
  // the pixels at 16 bits a channel), its buffers and the result, with room for small tables.
  detail::budget = {};
  detail::budget.cap = 2 * bytes.size() + 6 * pixelBytes + (std::size_t{4} << 20);
  int decodedWidth = 0, decodedHeight = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &channels, 4);
  detail::budget.cap = SIZE_MAX;
  if (!pixels) return fail(why, std::string("bad image: ") + stbi_failure_reason()), std::nullopt;
  // The header was checked above, but the decoder's own answer is what sizes the copy.
  if (decodedWidth != width || decodedHeight != height) {
    stbi_image_free(pixels);
    return fail(why, "bad image: header and pixel data disagree on size"), std::nullopt;
  }
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.assign(pixels, pixels + pixelBytes);
  stbi_image_free(pixels);
  return out;
}

bool decodeImage(std::string_view bytes, int maxSide, Image& out, std::string* why) {
  ImageLimits limits;
  limits.maxSide = maxSide;
  auto image = decodeImage(bytes, limits, why);
  out = image ? std::move(*image) : Image{};
  return image.has_value();
}

}  // namespace tc
