#include <gtest/gtest.h>

#include "game/world/levelgen/LevelData.h"

namespace tc::test {
namespace {

// Found by fuzzing: one stray point thousands of kilometres away made the world builder ask for
// gigabytes of road geometry. Such a line is refused; every shipped level stays within the limit.
TEST(LevelDataLimitsTest, CentreLineLongerThanFiftyKilometresIsRefused) {
  const auto doc =
      nlohmann::json::parse(R"({"centerline": [[0, 0], [0, 500], [5561115.0, -702.1], [0, -500]]})");
  std::string why;
  EXPECT_FALSE(LevelData::parse(doc, &why));
  EXPECT_NE(why.find("longer than 50 km"), std::string::npos) << why;

  for (int level = 1; level <= 20; ++level) {
    std::string error;
    EXPECT_TRUE(LevelData::load(std::string(TC_SOURCE_DIR) + "/content", level, &error))
        << level << ": " << error;
  }
}

}  // namespace
}  // namespace tc::test
