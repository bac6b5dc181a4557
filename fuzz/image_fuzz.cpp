// Image bodies of web requests, through the decoder the web client uses (size check from the
// header first, then decoding). A decoded picture must be exactly width x height x 4 bytes and
// within the size limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr int kMaxSide = 1024;
  tc::Image image;
  std::string why;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (tc::decodeImage(bytes, kMaxSide, image, &why)) {
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide)
      std::abort();
    if (image.rgba.size() !=
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
      std::abort();
  } else if (why.empty() || !image.rgba.empty()) {
    std::abort();
  }
  return 0;
}
