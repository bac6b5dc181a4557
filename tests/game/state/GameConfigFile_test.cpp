#include <gtest/gtest.h>

#include <fstream>

#include "game/state/GameConfig.h"
#include "platform/core/ContentError.h"
#include "support/TempDir.h"

namespace tc::test {
namespace {

const std::string kDefaults = std::string(TC_SOURCE_DIR) + "/content/config/default.json";

// Found by fuzzing: a number too large for a double is an out-of-range error to the JSON library,
// not a parse error, and used to escape as an uncaught exception instead of exit status 4.
TEST(GameConfigFileTest, NumberTooLargeIsAnErrorNamingTheFile) {
  TempDir dir;
  const std::string file = (dir / "config.json").string();
  std::ofstream(file) << R"({"adnet1": {"fill": 1.5e99999}})";
  try {
    GameConfig::load(kDefaults, file);
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), file);
    EXPECT_NE(e.problem().find("not valid JSON"), std::string::npos) << e.problem();
  }
  GameConfig::load(kDefaults, "");
}

}  // namespace
}  // namespace tc::test
