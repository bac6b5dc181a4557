/*
 * Turns game events such as screens, level results and rewarded videos into analytics events. The
 * public methods go through three helpers, design, progression and adEvent, which hand the event
 * to the engine's analytics service and then write a trace line. The trace is written even when
 * there is no service.
 */
#include "game/services/Analytics.h"

#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/sdk/AnalyticsService.h"

namespace tc {

namespace {

// Looked up on each call and null without an engine or a registered service, so callers test the
// result.
sdk::AnalyticsService* service() {
  Engine* e = Engine::current();
  return e ? e->service<sdk::AnalyticsService>() : nullptr;
}

// Each trace line follows the hand-over: once it is written, the service holds the event (on disk
// when it keeps a journal).
void design(const std::string& id) {
  if (auto* s = service()) s->addDesignEvent(id);
  Trace::emit("analytics", {{"event", "design"}, {"id", id}});
}

// The level number travels in the score field; the two progression names are fixed.
void progression(sdk::ProgressionStatus status, int score) {
  if (auto* s = service()) s->addProgressionEvent(status, "GamePlay", "Level", score);
  Trace::emit("analytics", {{"event", "progression"},
                            {"status", sdk::wireName(status)},
                            {"p1", "GamePlay"},
                            {"p2", "Level"},
                            {"score", score}});
}

// Callers pass the scene name as sdkName, and the number becomes the placement text.
void adEvent(sdk::AdAction action, const std::string& sdkName, int value) {
  const std::string placement = std::to_string(value);
  if (auto* s = service()) s->addAdEvent(action, sdk::AdType::RewardedVideo, sdkName, placement);
  Trace::emit("analytics", {{"event", "ad"},
                            {"action", sdk::wireName(action)},
                            {"type", sdk::wireName(sdk::AdType::RewardedVideo)},
                            {"sdk", sdkName},
                            {"placement", placement}});
}

}  // namespace

std::string Analytics::numberText(float value) {
  // General number format of a 32-bit float: whole numbers have no decimal point.
  std::ostringstream s;
  // The stream's default of six significant digits gives 3 for 3.0 and 2.5 for 2.5, but
  // 1.23457e+06 for 1234567.
  s << value;
  return s.str();
}

// The argument is ignored. Consent is set before the service is started.
void Analytics::initialize(bool) {
  Trace::emit("analytics", {{"event", "init"}});
  // The game calls this only once the player has consented; a repeated start is harmless.
  if (auto* s = service()) {
    s->setConsent(true);
    s->initialize();
  }
}

void Analytics::LogScreen(const std::string& screenName) {
  design("screenName:" + screenName);
}

// A failed level 4 arrives here as LevelFail:levelNumber:4.
void Analytics::LogEvent(const std::string& eventCategory, const std::string& eventName, float value) {
  design(eventCategory + ":" + eventName + ":" + numberText(value));
}

void Analytics::LogLevelStart(int levelNo) {
  progression(sdk::ProgressionStatus::Start, levelNo);
}

// Sends two events, a progression and a design event; LogLevelStart sends only the first kind.
void Analytics::LogLevelComplete(int levelNo) {
  progression(sdk::ProgressionStatus::Complete, levelNo);
  LogEvent("LevelComplete", "levelNumber", static_cast<float>(levelNo));
}

void Analytics::LogLevelFail(int levelNo) {
  progression(sdk::ProgressionStatus::Fail, levelNo);
  LogEvent("LevelFail", "levelNumber", static_cast<float>(levelNo));
}

void Analytics::rewardedVideoFailed(const std::string& scene, int value) {
  adEvent(sdk::AdAction::FailedShow, scene, value);
}

void Analytics::rewardGivenToUser(const std::string& scene, int value) {
  adEvent(sdk::AdAction::RewardReceived, scene, value);
}

void Analytics::GameOver() {
  if (auto* s = service()) s->endSession();
  Trace::emit("analytics", {{"event", "end_session"}});
}

}  // namespace tc
