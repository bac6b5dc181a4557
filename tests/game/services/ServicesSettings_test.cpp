// The service settings and the `adnet` scenario action: bad values stop the game with a
// message naming the setting.
#include <gtest/gtest.h>

#include <fstream>

#include "game/services/ServicesFixture.h"

namespace tc::test {
namespace {

using nlohmann::json;

class ServicesSettingsTest : public ServicesFixture {};

// Each entry breaks one setting in its own way: a wrong type, a value out of range, an unusable
// address scheme or an unknown key. A fresh GameApp is built for each, so no entry can hide
// another.
TEST_F(ServicesSettingsTest, BadValuesAreConfigurationErrors) {
  const std::vector<json> bad = {
      {{"adnet1", {{"reward", "maybe"}}}}, {{"adnet2", {{"fill", 2.0}}}},
      {{"adnet1", {{"show_s", -1.0}}}},    {{"ads", {{"bannerType", 3}}}},
      {{"ads", {{"bannerPosition2", 7}}}}, {{"analytics", {{"endpoint", "ftp://127.0.0.1/collect"}}}},
      {{"analytics", {{"maxQueue", 0}}}},  {{"adnet1", {{"volume", 1}}}},
  };
  for (const auto& settings : bad) {
    SCOPED_TRACE(settings.dump());
    Options o;
    o.headless = true;
    o.scene = "Splash";
    o.dataDir = dataDir();
    o.contentDir = std::string(TC_SOURCE_DIR) + "/content";
    o.config = dataDir() + "/bad.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // game reads it.
    std::ofstream(o.config) << settings.dump();
    GameApp game(o);
    EXPECT_EQ(game.init(), 4);
    game.shutdown();
  }
}

TEST_F(ServicesSettingsTest, AdnetActionChangesTheNetworkOrStopsTheRun) {
  launchServices();
  script("at 0.1 adnet 2 fill=0.25 load_s=3 reward=skipped\n");
  runFor(0.2);
  EXPECT_DOUBLE_EQ(two().behaviour().fill, 0.25);
  EXPECT_DOUBLE_EQ(two().behaviour().load_s, 3.0);
  // Network 1 keeps its fill of 1.0: the action changes only the network it names.
  EXPECT_DOUBLE_EQ(one().behaviour().fill, 1.0);
  // A fill of 7 is refused while the game runs, and gives exit status 3 where a bad settings file
  // gives 4.
  script("at 0.3 adnet 1 fill=7\n");
  runFor(0.2);
  EXPECT_EQ(app().exitStatus(), 3);
}

}  // namespace
}  // namespace tc::test
