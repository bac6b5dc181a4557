// Image bodies of web requests and image files, through the engine's one decoder. A decoded
// picture must be exactly width x height x 4 bytes and within the limits; and whatever the input,
// the decoder's memory and work stay bounded by what the input and the header's size justify (a
// PNG that inflates far beyond its header, or a file that makes the decoder allocate over and
// over, is a finding even when it ends in a clean refusal).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tc::ImageLimits limits;
  limits.maxSide = 1024;
  limits.maxBytes = std::size_t{4} << 20;
  std::string why;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto image = tc::decodeImage(bytes, limits, &why);
  if (image) {
    if (image->width <= 0 || image->height <= 0 || image->width > limits.maxSide ||
        image->height > limits.maxSide)
      std::abort();
    const std::size_t pixels =
        static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4;
    if (image->rgba.size() != pixels || pixels > limits.maxBytes) std::abort();
  } else if (why.empty()) {
    std::abort();
  }
  // At most the decoder's budget at once (twice the input, six times the largest picture the
  // limits allow, and 4 MB of tables), and over the whole decode no more than a few times that.
  const std::size_t held = 2 * size + 6 * limits.maxBytes + (std::size_t{4} << 20);
  if (tc::lastDecodePeakBytes() > held) std::abort();
  if (tc::lastDecodeAllocatedBytes() > 4 * held) std::abort();
  return 0;
}
