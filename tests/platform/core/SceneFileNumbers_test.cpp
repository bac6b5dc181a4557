#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/ContentError.h"
#include "platform/core/SceneLoader.h"
#include "support/TempDir.h"

namespace tc::test {
namespace {

// Found by fuzzing: a number too large for a double is not a parse error to the JSON library
// but an out-of-range error, which used to escape the loader (a crash instead of status 4).
TEST(SceneFileNumbersTest, NumberTooLargeIsBadContentNamingTheFile) {
  TempDir dir;
  const std::string file = (dir / "Huge.json").string();
  std::ofstream(file) << R"({"objects": [{"name": "a", "position": [1e99999, 0, 0]}]})";
  SceneLoader loader(dir.str());
  try {
    loader.readJson(file);
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), file);
    EXPECT_NE(e.problem().find("not valid JSON"), std::string::npos) << e.problem();
  }
}

}  // namespace
}  // namespace tc::test
