#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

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
