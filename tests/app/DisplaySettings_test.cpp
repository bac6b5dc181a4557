#include "app/DisplaySettings.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// A window larger than the display's usable area shrinks to fit it, keeping its shape (the frame
// is letterboxed anyway); one that fits, or an area SDL could not report, is left alone.
TEST(DisplaySettings, WindowShrinksToTheUsableAreaKeepingItsShape) {
  const struct {
    int w, h, areaW, areaH, wantW, wantH;
  } cases[] = {
      {1280, 720, 1920, 1050, 1280, 720},    // fits
      {1600, 900, 1280, 720, 1280, 720},     // too wide and too tall
      {1600, 900, 1280, 1024, 1280, 720},    // too wide only
      {1920, 1080, 1920, 1040, 1848, 1040},  // a panel takes 40 rows
      {1600, 900, 0, 0, 1600, 900},          // area unknown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " + std::to_string(c.areaW) + "x" +
                 std::to_string(c.areaH));
    EXPECT_EQ(DisplaySettings::fitWindow(c.w, c.h, c.areaW, c.areaH), std::make_pair(c.wantW, c.wantH));
  }
}

}  // namespace
}  // namespace tc
