#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/Image.h"

namespace tc::test {
namespace {

using ::testing::HasSubstr;

void appendTo(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<char*>(data), static_cast<std::size_t>(size));
}

struct FormatCase {
  const char* name;
  bool decodes;
  std::string bytes;
};

std::vector<FormatCase> formatCases() {
  const std::vector<unsigned char> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 1, 2, 3, 4, 5, 6};
  std::string png, bmp, jpg, tga;
  stbi_write_png_to_func(appendTo, &png, 3, 2, 3, rgb.data(), 9);
  stbi_write_bmp_to_func(appendTo, &bmp, 3, 2, 3, rgb.data());
  stbi_write_jpg_to_func(appendTo, &jpg, 3, 2, 3, rgb.data(), 90);
  stbi_write_tga_to_func(appendTo, &tga, 3, 2, 3, rgb.data());
  const unsigned char gif[] = {'G', 'I',  'F', '8', '9', 'a', 3,    0,    2,    0,    0x80, 0,
                               0,   0xff, 0,   0,   0,   0,   0xff, 0x2c, 0,    0,    0,    0,
                               3,   0,    2,   0,   0,   2,   3,    0x84, 0x1d, 0x05, 0,    0x3b};
  return {
      {"png", true, png},
      {"bmp", true, bmp},
      {"jpeg", true, jpg},
      {"gif", true, std::string(reinterpret_cast<const char*>(gif), sizeof gif)},
      {"tga", false, tga},
      {"ppm", false, std::string("P6\n3 2\n255\n") + std::string(18, '\x7f')},
      {"hdr", false, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n" + std::string(24, '\x40')},
  };
}

TEST(ImageDecoderTest, DecodesWebFormatsAndRefusesTheRest) {
  for (const auto& c : formatCases()) {
    SCOPED_TRACE(c.name);
    Image image;
    std::string why;
    ASSERT_EQ(decodeImage(c.bytes, 64, image, &why), c.decodes) << why;
    if (c.decodes) {
      EXPECT_EQ(image.width, 3);
      EXPECT_EQ(image.height, 2);
      EXPECT_EQ(image.rgba.size(), 3u * 2u * 4u);
    } else {
      EXPECT_THAT(why, HasSubstr("bad image"));
      EXPECT_TRUE(image.rgba.empty());
    }
  }
}

// Found by fuzzing: a 16-bit PPM (maxval above 255) made the library read past its buffer.
TEST(ImageDecoderTest, SixteenBitPortablePixmapIsRefusedUnread) {
  const std::string ppm("P6\n2 1\n510\n\xff\x00\x00\x00\xff\x00", 17);
  Image image;
  std::string why;
  EXPECT_FALSE(decodeImage(ppm, 64, image, &why));
  EXPECT_THAT(why, HasSubstr("not a PNG, JPEG, GIF or BMP"));
}

// Found by fuzzing: a JPEG Huffman table whose symbol counts add up to more than 256 made the
// library write past the table.
TEST(ImageDecoderTest, JpegWithOversizedHuffmanTableIsRefused) {
  const std::vector<unsigned char> rgb(4 * 4 * 3, 100);
  std::string jpg;
  stbi_write_jpg_to_func(appendTo, &jpg, 4, 4, 3, rgb.data(), 90);
  Image image;
  std::string why;
  ASSERT_TRUE(decodeImage(jpg, 64, image, &why)) << why;
  const std::size_t dht = jpg.find("\xff\xc4");
  ASSERT_NE(dht, std::string::npos);
  // Segment marker (2), length (2), class and id (1), then the 16 counts.
  jpg[dht + 5 + 14] = static_cast<char>(200);
  jpg[dht + 5 + 15] = static_cast<char>(200);
  EXPECT_FALSE(decodeImage(jpg, 64, image, &why));
  EXPECT_THAT(why, HasSubstr("Huffman"));
}

// A PNG whose bytes happen to hold FF C4 (in its compressed data or, here, a chunk of its own) is
// no JPEG: the Huffman table check must not refuse it.
TEST(ImageDecoderTest, PngHoldingTheJpegTableMarkerStillDecodes) {
  const std::vector<unsigned char> rgb(4 * 4 * 3, 100);
  std::string png;
  stbi_write_png_to_func(appendTo, &png, 4, 4, 3, rgb.data(), 12);
  std::string chunk("\x00\x00\x00\x15tcTx\xff\xc4\x00\x14\x00", 13);
  chunk += std::string(16, static_cast<char>(200));
  chunk += std::string(4, '\0');  // the reader does not check chunk CRCs
  png.insert(8 + 25, chunk);      // after the signature and the header chunk
  Image image;
  std::string why;
  EXPECT_TRUE(decodeImage(png, 64, image, &why)) << why;
}

// Found by fuzzing: a scan that names a Huffman table the file never defines made the decoder
// read the table from uninitialised memory (an assertion failure, or reads out of bounds).
TEST(ImageDecoderTest, JpegScanWithUndefinedHuffmanTableDecodesTheSameEveryTime) {
  const std::vector<unsigned char> rgb(16 * 16 * 3, 100);
  std::string jpg;
  stbi_write_jpg_to_func(appendTo, &jpg, 16, 16, 3, rgb.data(), 90);
  const std::size_t sos = jpg.find("\xff\xda");
  ASSERT_NE(sos, std::string::npos);
  // Marker (2), length (2), component count (1), then id and table selectors per component;
  // the writer defines tables 0 and 1 only.
  jpg[sos + 6] = static_cast<char>(0x33);
  std::vector<std::vector<unsigned char>> results;
  for (unsigned char dirt : {0x00, 0xff, 0xa5}) {
    // Leave the heap dirty, as a long-running game has it, before each decode.
    { std::vector<unsigned char> junk(1 << 16, dirt); }
    Image image;
    if (decodeImage(jpg, 64, image, nullptr)) {
      EXPECT_EQ(image.rgba.size(), 16u * 16u * 4u);
    }
    results.push_back(image.rgba);
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[1], results[2]);
}

}  // namespace
}  // namespace tc::test

namespace tc::test {
namespace {}  // namespace
}  // namespace tc::test

// The system's image writer exports its deflate coder without declaring it.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

namespace tc::test {
namespace {

std::string bigEndian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
  return bigEndian32(static_cast<std::uint32_t>(data.size())) + type + data +
         bigEndian32(0);  // CRC unchecked
}

/// An 8-bit RGBA PNG of width x height whose single data chunk inflates to `inflated` bytes of
/// zeros (filter 0, black): the right amount is height * (1 + 4 * width).
std::string pngInflatingTo(std::uint32_t width, std::uint32_t height, std::size_t inflated) {
  std::vector<unsigned char> zeros(inflated, 0);
  int length = 0;
  unsigned char* z = stbi_zlib_compress(zeros.data(), static_cast<int>(zeros.size()), &length, 9);
  std::string idat(reinterpret_cast<char*>(z), static_cast<std::size_t>(length));
  std::free(z);
  const std::string ihdr = bigEndian32(width) + bigEndian32(height) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

// A small file whose header says 1x1 but whose data inflates to 64 MB: it is refused, and the
// decoder never holds more than a little over the file itself.
TEST(ImageDecodeTest, PngDataBeyondItsHeaderIsRefusedWithoutInflatingIt) {
  struct Case {
    std::uint32_t width, height;
    std::size_t inflated;
    bool decodes;
  } cases[] = {
      {1, 1, 5, true},               // exactly what the header implies
      {16, 16, 16 * 65, true},       //
      {1, 1, 64u << 20, false},      // the bomb
      {16, 16, 16 * 65 + 1, false},  // one byte too many
      {1024, 1, 1 + 4 * 1024 + 4096, false},
  };
  for (const Case& c : cases) {
    const std::string png = pngInflatingTo(c.width, c.height, c.inflated);
    std::string why;
    const auto image = decodeImage(png, ImageLimits{}, &why);
    EXPECT_EQ(image.has_value(), c.decodes) << c.width << "x" << c.height << " " << c.inflated << ": " << why;
    if (!c.decodes) {
      EXPECT_THAT(why, HasSubstr("inflates beyond")) << c.inflated;
      EXPECT_LT(lastDecodePeakBytes(), (1u << 20) + 2 * png.size()) << c.inflated;
    }
  }
}

TEST(ImageDecodeTest, PicturesOverTheMemoryLimitAreRefusedFromTheHeader) {
  ImageLimits limits;
  limits.maxBytes = 64 * 64 * 4;
  std::string why;
  EXPECT_TRUE(decodeImage(pngInflatingTo(64, 64, 64 * 257), limits, &why)) << why;
  EXPECT_FALSE(decodeImage(pngInflatingTo(64, 65, 65 * 257), limits, &why));
  EXPECT_THAT(why, HasSubstr("needs 16640 bytes of pixels (at most 16384)"));
  EXPECT_LT(lastDecodeAllocatedBytes(), 64u << 10) << "refused before decoding: only the header was read";
}

}  // namespace
}  // namespace tc::test
