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

// The interstitial cap is read as seconds of the loop clock: a value the cap cannot use is refused
// at start-up with the key and why, never clamped or ignored.
TEST(GameConfigFileTest, BadInterstitialCapValuesAreRefusedNamingTheKey) {
  struct Case {
    const char* over;
    const char* path;
    const char* problem;
  };
  const Case cases[] = {
      {R"({"ads": {"interstitialCap": {"intervalS": -1}}})", "/ads/interstitialCap/intervalS",
       "expected a value from 0 to 86400 seconds, got -1"},
      {R"({"ads": {"interstitialCap": {"sessionStartS": 90000}}})", "/ads/interstitialCap/sessionStartS",
       "expected a value from 0 to 86400 seconds, got 90000"},
      {R"({"ads": {"interstitialCap": {"intervalS": "3 min"}}})", "/ads/interstitialCap/intervalS",
       "expected an integer"},
      {R"({"ads": {"interstitialCap": {"intervalS": 179.5}}})", "/ads/interstitialCap/intervalS",
       "expected an integer"},
      {R"({"ads": {"interstitialCap": {"every": 60}}})", "/ads/interstitialCap/every",
       "unknown setting 'every'"},
      {R"({"ads": {"interstitialCap": 180}})", "/ads/interstitialCap", "expected an object"},
  };
  TempDir dir;
  const std::string file = (dir / "config.json").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    std::ofstream(file, std::ios::trunc) << c.over;
    try {
      GameConfig::load(kDefaults, file);
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), file);
      EXPECT_EQ(e.jsonPath(), c.path);
      EXPECT_EQ(e.problem(), c.problem);
    }
  }
  // The shipped defaults, and a cap turned off.
  GameConfig::load(kDefaults, "");
  EXPECT_EQ(GameConfig::value<int>("/ads/interstitialCap/intervalS", -1), 180);
  EXPECT_EQ(GameConfig::value<int>("/ads/interstitialCap/sessionStartS", -1), 120);
  std::ofstream(file, std::ios::trunc)
      << R"({"ads": {"interstitialCap": {"intervalS": 0, "sessionStartS": 0}}})";
  EXPECT_NO_THROW(GameConfig::load(kDefaults, file));
  GameConfig::load(kDefaults, "");
}

}  // namespace
}  // namespace tc::test
