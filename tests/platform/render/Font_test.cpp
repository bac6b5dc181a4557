#include "platform/render/Font.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/render/SystemFonts.h"

namespace tc {
namespace {

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    font_ = Font::load(TC_SOURCE_DIR "/content/fonts/DejaVuSans.ttf", &error);
    ASSERT_TRUE(font_) << error;
  }
  std::unique_ptr<Font> font_;
};

TEST_F(FontTest, MeasureScalesWithSizeAndCountsLines) {
  const glm::vec2 small = font_->measure("Throttle", 20);
  const glm::vec2 big = font_->measure("Throttle", 40);
  EXPECT_GT(small.x, 40.0f);
  EXPECT_NEAR(big.x, 2 * small.x, 0.01f);
  EXPECT_FLOAT_EQ(small.y, 20.0f);
  EXPECT_GT(font_->measure("Throttle City", 20).x, small.x);
  const glm::vec2 two = font_->measure("Throttle\nCity", 20);
  EXPECT_FLOAT_EQ(two.x, small.x);  // widest line
  // The last line counts with its size and not its full advance: two lines are one advance plus
  // 20. Empty text has no height at all.
  EXPECT_FLOAT_EQ(two.y, font_->lineAdvance(20) + 20.0f);
  EXPECT_EQ(font_->measure("", 20), glm::vec2(0.0f));
}

TEST_F(FontTest, GlyphsStayInsideTheMeasuredBoxForEveryAlignment) {
  const std::string text = "Lap 3/5 — 01:23.45\nÉtape été";
  const glm::vec2 box = font_->measure(text, 32);
  struct Case {
    TextAlign align;
    float left;  // where the box starts for an anchor at x = 500
  };
  for (const Case& c : {Case{TextAlign::Left, 500.0f}, Case{TextAlign::Center, 500.0f - box.x / 2},
                        Case{TextAlign::Right, 500.0f - box.x}}) {
    std::vector<GlyphQuad> quads;
    font_->layout(text, 500, 100, 32, c.align, quads);
    // The text has 23 visible characters, so the count holds even if spaces yield no quad.
    ASSERT_GT(quads.size(), 20u);
    // Starts inside out, so the first quad replaces both corners.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const GlyphQuad& q : quads) {
      lo = glm::min(lo, q.p0);
      hi = glm::max(hi, q.p1);
      EXPECT_GE(q.uv0.x, 0.0f);
      EXPECT_LE(q.uv1.y, 1.0f);
    }
    // Glyph ink may overhang the advance box by a pixel or two, and accents rise above the ascent.
    EXPECT_GE(lo.x, c.left - 3);
    EXPECT_LE(hi.x, c.left + box.x + 3);
    EXPECT_GE(lo.y, 100 - 6);
    EXPECT_LE(hi.y, 100 + box.y + 3);
  }
}

// A bad or unknown sequence must count as one character: the three-byte snowman is as wide as one
// question mark, not three.
TEST_F(FontTest, UnknownAndMalformedCharactersShowAsQuestionMarks) {
  const float q = font_->measure("?", 30).x;
  EXPECT_FLOAT_EQ(font_->measure("\xE2\x98\x83", 30).x, q);  // a snowman, not baked
  EXPECT_FLOAT_EQ(font_->measure("\xFF", 30).x, q);
  EXPECT_FLOAT_EQ(font_->measure("\xE2\x98", 30).x, q);  // cut short
  std::vector<GlyphQuad> quads;
  // A lead byte with nothing after it: decoding has to stop at the end of the text and still give
  // one glyph.
  font_->layout("\xC3", 0, 0, 30, TextAlign::Left, quads);
  EXPECT_EQ(quads.size(), 1u);
}

TEST(FontLoad, MissingOrBogusFileIsAnError) {
  std::string error;
  EXPECT_FALSE(Font::load("/nonexistent/font.ttf", &error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  const std::string bogus = ::testing::TempDir() + "/not-a-font.ttf";
  // The empty string makes a file of zero length, the other one too short and plain to hold font
  // tables.
  for (const char* bytes : {"", "hello, this is plainly not a font file at all"}) {
    FILE* f = std::fopen(bogus.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs(bytes, f);
    std::fclose(f);
    // Cleared so that the message from the file before cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(Font::load(bogus, &error));
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
  }
}

// Both weights come back as files the font loader accepts (the machine running the tests has a
// sans-serif font installed: tools/setup.sh puts one there), the bold one a different file.
TEST(SystemFonts, FindsALoadableSansSerifOfEachWeight) {
  const std::string regular = SystemFonts::sansSerif(FontStyle::Regular);
  const std::string bold = SystemFonts::sansSerif(FontStyle::Bold);
  std::string error;
  EXPECT_TRUE(Font::load(regular, &error)) << regular << ": " << error;
  EXPECT_TRUE(Font::load(bold, &error)) << bold << ": " << error;
  EXPECT_NE(regular, bold);
}

}  // namespace
}  // namespace tc
