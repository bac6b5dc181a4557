// The process-wide objects of the services prefab across scene loads, and the promotion reveal.
#include <gtest/gtest.h>

#include "game/services/BgSoundController.h"
#include "game/services/CrossPromotion.h"
#include "game/services/ServicesFixture.h"
#include "game/services/cpManager.h"
#include "platform/audio/AudioSource.h"

namespace tc::test {
namespace {

using nlohmann::json;

// Runs the whole game through the services fixture, whose showScene adds a fresh copy of the
// services prefab to every scene it builds. The first test takes the process-wide pointers after
// launch and compares them after two more loads, so a later copy that took over would show. The
// second calls one CrossPromotion repeatedly and looks at which object became active.
class KeptObjectsTest : public ServicesFixture {};

TEST_F(KeptObjectsTest, OneOfEachKeptObjectSurvivesLoadingTheirSceneAgain) {
  launchServices();
  runFor(0.2);
  BgSoundController* music = BgSoundController::Instance();
  cpManager* promo = cpManager::instance;
  AdCalls* ads = AdCalls::instance;
  ASSERT_NE(music, nullptr);
  ASSERT_TRUE(music->gameObject().getComponent<AudioSource>()->isPlaying());
  for (const char* scene : {"Again", "AndAgain"}) {
    showScene(json::array(), scene);
    runFor(0.2);
  }
  EXPECT_EQ(BgSoundController::Instance(), music);
  EXPECT_EQ(cpManager::instance, promo);
  EXPECT_EQ(AdCalls::instance, ads);
  // Equal pointers alone would miss a duplicate left beside the first object, so the persistent
  // scene is counted as well.
  int kept = 0;
  engine().persistentScene().forEach(
      [&](GameObject& o) { kept += o.getComponent<BgSoundController>() != nullptr; });
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(lines("sound", "object", "BgSoundController").size(), 1u);  // the music never restarted
  EXPECT_EQ(engine().findWithTag("Music"), &music->gameObject());
}

TEST_F(KeptObjectsTest, CallCrossPromoAdRevealsTheFirstPreparedObject) {
  launchServices(json::array({
      {{"name", "promo"},
       {"components", {{{"type", "CrossPromotion"}, {"AdsArray", {"#first", "#second"}}}}}},
      {{"name", "first"}, {"id", "first"}, {"active", false}},
      {{"name", "second"}, {"id", "second"}, {"active", false}},
  }));
  runFor(0.1);
  // Five calls, because a choice that moved along the array would reach the second object.
  for (int i = 0; i < 5; ++i) engine().findObjectOfType<CrossPromotion>()->CallCrossPromoAd();
  EXPECT_TRUE(object("first")->activeSelf());
  EXPECT_FALSE(object("second")->activeSelf());
}

}  // namespace
}  // namespace tc::test
