// Trace-only stand-ins of the ad facade, analytics and ad manager: each call emits its trace
// line and does nothing else. The services work replaces this file.
#include <cmath>
#include <sstream>

#include "game/services/AdCalls.h"
#include "game/services/Analytics.h"
#include "game/services/VorlAdHandler.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Trace.h"

namespace tc {

namespace {
// The op text reaches the trace unchanged, so altering a string passed in here alters the trace
// output even when the method keeps its name.
void ad(const char* op) {
  Trace::emit("ad", {{"op", op}});
}
void design(const std::string& id) {
  Trace::emit("analytics", {{"event", "design"}, {"id", id}});
}
// The score is the level number handed in by the three level functions, not points earned.
void progression(const char* status, int score) {
  Trace::emit(
      "analytics",
      {{"event", "progression"}, {"status", status}, {"p1", "GamePlay"}, {"p2", "Level"}, {"score", score}});
}
}  // namespace

// The consent value has no effect here and does not show in the trace; repeated calls each emit a
// line.
void VorlAdHandler::initializeSDK(bool) {
  ad("initializeSDK");
}
void VorlAdHandler::showPlayButtonInterstitial() {
  ad("showPlayButtonInterstitial");
}
void VorlAdHandler::showExitInterstitial() {
  ad("showExitInterstitial");
}
void VorlAdHandler::showSuccessInterstitial() {
  ad("showSuccessInterstitial");
}
void VorlAdHandler::showFailureInterstitial() {
  ad("showFailureInterstitial");
}
void VorlAdHandler::showPauseInterstitial() {
  ad("showPauseInterstitial");
}
void VorlAdHandler::showMREC() {
  ad("showMREC");
}
void VorlAdHandler::hideMREC() {
  ad("hideMREC");
}
void VorlAdHandler::hideBanner() {
  ad("hideBanner");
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

// The stream's default format keeps six significant digits and drops trailing zeros: 3.0f gives
// "3" and 2.5f gives "2.5".
std::string Analytics::numberText(float value) {
  std::ostringstream s;
  s << value;
  return s.str();
}
void Analytics::initialize(bool) {
  Trace::emit("analytics", {{"event", "init"}});
}
void Analytics::LogScreen(const std::string& n) {
  design("screenName:" + n);
}
// The parts are joined as they are, without escaping, so a colon inside a category or name reads
// as one more part of the id.
void Analytics::LogEvent(const std::string& c, const std::string& n, float v) {
  design(c + ":" + n + ":" + numberText(v));
}
void Analytics::LogLevelStart(int l) {
  progression("start", l);
}
// A completed level emits two events in this order: the progression, then a design event. Level 7
// gives score 7 and the id LevelComplete:levelNumber:7.
void Analytics::LogLevelComplete(int l) {
  progression("complete", l);
  LogEvent("LevelComplete", "levelNumber", static_cast<float>(l));
}
// Same pair of events as for completion; level 7 gives the id LevelFail:levelNumber:7.
void Analytics::LogLevelFail(int l) {
  progression("fail", l);
  LogEvent("LevelFail", "levelNumber", static_cast<float>(l));
}
void Analytics::rewardedVideoFailed(const std::string&, int) {}
void Analytics::rewardGivenToUser(const std::string&, int) {}
void Analytics::GameOver() {
  Trace::emit("analytics", {{"event", "end_session"}});
}

void AdCalls::initializeSDK() {}
void AdCalls::showInterstitial() {}
// The first action is ignored and Fail runs at once, inside this call, so a caller must have its
// state ready before asking. An empty Fail is skipped.
void AdCalls::ShowRewardedAd(Action, Action Fail) {
  ad("ShowRewardedAd");
  if (Fail) Fail();
}
void AdCalls::showBigBanner() {}
void AdCalls::hideBigBanner() {}
void AdCalls::HideBanner() {}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(AdCalls, {})
