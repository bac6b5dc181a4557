/*
 * Downloads pictures from a loopback server and checks what the finished request holds. The
 * pictures are built in memory from a formula, so the expected pixels are known, and a header can
 * be rewritten to claim a size its data does not have. Each test registers its bytes first, then
 * starts the request and polls it to the end. Limits go to the client before the fetches they
 * govern. Two tests also depend on the client keeping decoded pictures from one request to the
 * next.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HttpClientFixture.h"

namespace tc::test {
namespace {

using ::testing::HasSubstr;

/// PNG of the given size; pixel (x, y) is (x, y, x + y, 255) truncated to bytes.
std::string makePng(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows run top to bottom, four bytes a pixel, with no padding. In a 3x2 picture, pixel (2,
      // 1) starts at byte (1 * 3 + 2) * 4 = 20 and holds 2, 1, 3, 255.
      std::uint8_t* p =
          &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x + y);
      p[3] = 255;
    }
  }
  std::string png;
  // The lambda captures nothing, so it can be passed as a plain function pointer, and the string
  // reaches it through the context argument. Appending keeps the file whole even if the data comes
  // in several pieces.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
      },
      &png, width, height, 4, pixels.data(), width * 4);
  return png;
}

/// A small PNG whose header claims width x height; the pixel data stays that of a 1x1 image.
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
  std::string png = makePng(1, 1);
  // Signature (8), IHDR length (4) and type (4), then big-endian width and height.
  for (int i = 0; i < 4; ++i) {
    // One byte per pass, highest first: 16000 is 0x3E80, so bytes 16 to 19 become 00 00 3E 80. The
    // header's checksum stays that of the 1x1 image.
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

class HttpClientImageTest : public HttpClientFixture {
 protected:
  std::shared_ptr<WebRequest> fetchImage(const std::string& path) {
    auto request = client.getImage(server.url(path));
    finish(request);
    return request;
  }
};

TEST_F(HttpClientImageTest, DecodesPngIntoTopDownRgba) {
  server.serve("/pic.png", 200, makePng(3, 2), "image/png");
  auto request = fetchImage("/pic.png");
  ASSERT_FALSE(request->networkError()) << request->error();
  EXPECT_EQ(request->status(), 200);
  ASSERT_TRUE(request->hasImage());
  EXPECT_EQ(request->width(), 3);
  EXPECT_EQ(request->height(), 2);
  const std::vector<std::uint8_t> expected = {0, 0, 0, 255, 1, 0, 1, 255, 2, 0, 2, 255,
                                              0, 1, 1, 255, 1, 1, 2, 255, 2, 1, 3, 255};
  EXPECT_EQ(request->rgba(), expected);
  EXPECT_TRUE(request->text().empty());
}

TEST_F(HttpClientImageTest, SidesUpToTheLimitAreAccepted) {
  // One long side at a time: 4096x1 decodes to just 16384 bytes, so the side length is tested
  // without a large area.
  server.serve("/wide.png", 200, makePng(4096, 1), "image/png");
  server.serve("/tall.png", 200, makePng(1, 4096), "image/png");
  for (const char* path : {"/wide.png", "/tall.png"}) {
    auto request = fetchImage(path);
    EXPECT_FALSE(request->networkError()) << path << ": " << request->error();
    EXPECT_EQ(request->rgba().size(), 4096u * 4u) << path;
  }
}

TEST_F(HttpClientImageTest, OversizedOrBrokenImagesAreNetworkErrors) {
  server.serve("/wide.png", 200, makePng(4097, 1), "image/png");
  server.serve("/tall.png", 200, makePng(1, 4097), "image/png");
  // A few bytes claiming 256 megapixels (1 GB decoded): refused from the header, never
  // decoded. The image library rejects the larger claim by itself.
  server.serve("/bomb.png", 200, pngClaiming(16000, 16000), "image/png");
  // The expected reason for this one is only "image", because the library may refuse it before the
  // client's own size check words the error.
  server.serve("/huge.png", 200, pngClaiming(100000, 100000), "image/png");
  server.serve("/text.png", 200, "this is not a picture", "image/png");
  server.serve("/empty.png", 200, "", "image/png");
  std::string truncated = makePng(64, 64);
  // Half the file still has an intact 64x64 header, so the failure has to come from the pixel
  // data.
  truncated.resize(truncated.size() / 2);
  server.serve("/truncated.png", 200, truncated, "image/png");

  const std::pair<const char*, const char*> cases[] = {
      {"/wide.png", "too large"},      {"/tall.png", "too large"}, {"/bomb.png", "16000x16000"},
      {"/huge.png", "image"},          {"/text.png", "bad image"}, {"/empty.png", "bad image"},
      {"/truncated.png", "bad image"},
  };
  for (auto [path, reason] : cases) {
    auto request = fetchImage(path);
    EXPECT_TRUE(request->networkError()) << path;
    EXPECT_THAT(request->error(), HasSubstr(reason)) << path;
    EXPECT_FALSE(request->hasImage()) << path;
  }
}

TEST_F(HttpClientImageTest, ErrorStatusKeepsTheBodyAndDecodesNothing) {
  server.serve("/gone.png", 404, "no such picture");
  auto request = fetchImage("/gone.png");
  EXPECT_FALSE(request->networkError());
  EXPECT_EQ(request->status(), 404);
  EXPECT_EQ(request->text(), "no such picture");
  EXPECT_FALSE(request->hasImage());
}

TEST_F(HttpClientImageTest, ImageBodyCapIsSeparateFromTheTextCap) {
  HttpLimits limits;
  limits.maxTextBytes = 10;
  limits.maxImageBytes = 100;
  client.setLimits(limits);
  const std::string small = makePng(2, 2);
  // The small picture must lie between the two caps; otherwise its success would not show that the
  // text cap is left out of image requests.
  ASSERT_GT(small.size(), 10u);
  ASSERT_LE(small.size(), 100u);
  server.serve("/small.png", 200, small, "image/png");
  // The 200 added bytes put the body over 100 however well the pixels compress, while 64x64 stays
  // far below the side limit.
  server.serve("/big.png", 200, makePng(64, 64) + std::string(200, '\0'), "image/png");
  EXPECT_TRUE(fetchImage("/small.png")->hasImage());
  auto big = fetchImage("/big.png");
  EXPECT_TRUE(big->networkError());
  EXPECT_THAT(big->error(), HasSubstr("too large"));
}

// The manager and every box ask for the same picture: it is fetched and decoded once, and all
// requests share the one decoded copy.
TEST_F(HttpClientImageTest, OneAddressIsFetchedAndDecodedOnceForAllItsRequests) {
  server.serve("/promo.png", 200, makePng(8, 8), "image/png");
  auto first = client.getImage(server.url("/promo.png"));
  // Asked for before any poll, so the first request is still unfinished and this one has to join
  // it.
  auto second = client.getImage(server.url("/promo.png"));
  finish(first);
  finish(second);
  auto later = fetchImage("/promo.png");
  ASSERT_TRUE(first->hasImage()) << first->error();
  ASSERT_TRUE(second->hasImage() && later->hasImage());
  EXPECT_EQ(first->image(), second->image());
  EXPECT_EQ(first->image(), later->image());
  EXPECT_EQ(later->status(), 200);
  EXPECT_EQ(server.connections(), 1);
}

TEST_F(HttpClientImageTest, DecodedPicturesTogetherStayWithinTheirMemoryLimit) {
  HttpLimits limits;
  // Room for exactly two decoded 32x32 pictures: 4096 bytes each, 8192 together.
  limits.maxImageMemory = 2 * 32 * 32 * 4;
  client.setLimits(limits);
  for (const char* path : {"/a.png", "/b.png", "/c.png"})
    server.serve(path, 200, makePng(32, 32), "image/png");
  EXPECT_TRUE(fetchImage("/a.png")->hasImage());
  EXPECT_TRUE(fetchImage("/b.png")->hasImage());
  // The requests for the first two pictures are already gone, yet their memory still counts: a
  // third would bring the total to 12288 bytes.
  auto third = fetchImage("/c.png");
  EXPECT_TRUE(third->networkError());
  EXPECT_THAT(third->error(), HasSubstr("image too large"));
  EXPECT_TRUE(fetchImage("/a.png")->hasImage()) << "a picture already held costs nothing more";
}

}  // namespace
}  // namespace tc::test
