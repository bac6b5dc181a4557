/*
 * Passes the game's ad requests on to the ad manager: each call emits a trace line and then, where
 * it forwards at all, calls AdCalls::instance if there is one. The interstitial requests differ
 * only in that trace line, since they all end in the same showInterstitial(). Separately, a hook
 * registered at start-up reports the game's exit to analytics.
 */
#include "game/services/VorlAdHandler.h"

#include "game/services/AdCalls.h"
#include "game/services/Analytics.h"
#include "game/state/GameConstants.h"
#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/sdk/AdNetworkTwo.h"
#include "platform/sdk/MetaData.h"

namespace tc {

namespace {
void ad(const char* op) {
  Trace::emit("ad", {{"op", op}});
}
}  // namespace

// What counts is the initializer's side effect: it registers RunOnStart, and without it Quit would
// not be subscribed and the exit event would be lost.
const bool VorlAdHandler::registered_ = Application::registerRunOnStart(&VorlAdHandler::RunOnStart);

void VorlAdHandler::RunOnStart() {
  Application::addQuittingListener(&VorlAdHandler::Quit);
}

void VorlAdHandler::Quit() {
  Engine* e = Engine::current();
  // Without an engine or an active scene the event still goes out, with an empty name in the
  // middle: GameExitted::1.
  Scene* scene = e ? e->activeScene() : nullptr;
  Analytics::LogEvent("GameExitted", scene ? scene->name() : std::string(), 1);
}

void VorlAdHandler::initializeSDK(bool consent) {
  ad("initializeSDK");
  // The trace line above appears on every call, the setup below only while the flag is false; a
  // later call with another consent value changes nothing.
  if (GameConstants::firstTimeCheck) return;
  GameConstants::firstTimeCheck = true;
  // The consent reaches the second network only, before it starts.
  if (sdk::AdNetworkTwo* two = sdk::AdNetworkTwo::current()) {
    sdk::MetaData gdpr("gdpr");
    gdpr.set("consent", consent);
    two->setMetaData(gdpr);
  }
  // The manager should exist before the first call: the flag is already set, so a repeated call
  // does not make up for a start skipped here.
  if (AdCalls::instance) AdCalls::instance->initializeSDK();
  Analytics::initialize(true);
}

void VorlAdHandler::showPlayButtonInterstitial() {
  ad("showPlayButtonInterstitial");
  if (AdCalls::instance) AdCalls::instance->showInterstitial();
}

void VorlAdHandler::showExitInterstitial() {
  ad("showExitInterstitial");
  if (AdCalls::instance) AdCalls::instance->showInterstitial();
}

void VorlAdHandler::showSuccessInterstitial() {
  ad("showSuccessInterstitial");
  if (AdCalls::instance) AdCalls::instance->showInterstitial();
}

void VorlAdHandler::showFailureInterstitial() {
  ad("showFailureInterstitial");
  if (AdCalls::instance) AdCalls::instance->showInterstitial();
}

void VorlAdHandler::showPauseInterstitial() {
  ad("showPauseInterstitial");
  if (AdCalls::instance) AdCalls::instance->showInterstitial();
}

void VorlAdHandler::showMREC() {
  ad("showMREC");
  if (AdCalls::instance) AdCalls::instance->showBigBanner();
}

void VorlAdHandler::hideMREC() {
  ad("hideMREC");
  if (AdCalls::instance) AdCalls::instance->hideBigBanner();
}

void VorlAdHandler::hideBanner() {
  ad("hideBanner");
  if (AdCalls::instance) AdCalls::instance->HideBanner();
}

void VorlAdHandler::showBanner() {
  ad("showBanner");
}

void VorlAdHandler::loadRewaredVideo() {
  ad("loadRewaredVideo");
}

void VorlAdHandler::showRewardedVideo() {
  ad("showRewardedVideo");
}

}  // namespace tc
