/*
 * Turns game events into calls on the engine's analytics service. Level, screen and reward reports
 * pass through a few local helpers that hand the event to the service and then write a matching
 * trace line, even when no service is present. Outcomes reported by the ad networks are translated
 * by adOutcome from text into the service's ad events, without a trace line here. initialize
 * grants consent and opens the session; GameOver or applicationQuit ends it, and withdrawConsent
 * takes the consent back.
 */
#include "game/services/Analytics.h"

#include <cctype>
#include <map>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/store/SettingsStore.h"

namespace tc {

namespace {

// Null when no engine runs or the engine has no such service, so every user tests the result. It
// is looked up on each call, so no pointer outlives its engine.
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

// The level number travels as the score while the two level names stay fixed: starting level 7
// sends GamePlay, Level and 7. The reason goes to the service but not into the trace line.
void progression(sdk::ProgressionStatus status, int score, const std::string& reason = {}) {
  if (auto* s = service()) s->addProgressionEvent(status, "GamePlay", "Level", score, reason);
  Trace::emit("analytics", {{"event", "progression"},
                            {"status", sdk::wireName(status)},
                            {"p1", "GamePlay"},
                            {"p2", "Level"},
                            {"score", score}});
}

void adEvent(sdk::AdAction action, sdk::AdType type, const std::string& sdkName,
             const std::string& placement) {
  if (auto* s = service()) s->addAdEvent(action, type, sdkName, placement);
  Trace::emit("analytics", {{"event", "ad"},
                            {"action", sdk::wireName(action)},
                            {"type", sdk::wireName(type)},
                            {"sdk", sdkName},
                            {"placement", placement}});
}

// Shorthand for rewarded videos that sends the value as the placement text: a scene "Shop" with
// value 5 is reported with "Shop" as the sdk name and "5" as the placement.
void adEvent(sdk::AdAction action, const std::string& sdkName, int value) {
  adEvent(action, sdk::AdType::RewardedVideo, sdkName, std::to_string(value));
}

}  // namespace

std::string Analytics::numberText(float value) {
  // General number format of a 32-bit float: whole numbers have no decimal point.
  std::ostringstream s;
  // Default stream formatting keeps six significant digits: 3 gives "3", 2.5 gives "2.5", but
  // 1234567 gives "1.23457e+06".
  s << value;
  return s.str();
}

void Analytics::initialize(bool) {
  Trace::emit("analytics", {{"event", "init"}});
  // The game calls this only once the player has consented; a repeated start is harmless.
  if (auto* s = service()) {
    // Consent is set first, then the service is started and the session opened, so nothing here is
    // sent to the service ahead of consent.
    s->setConsent(true);
    s->initialize();
    s->beginSession();
    // A settings file found damaged at start-up is told once consent allows it.
    if (auto* store = Engine::current()->service<SettingsStore>(); store && store->takeDamageReport())
      s->addErrorEvent("settings_damaged", "moved_aside");
  }
}

void Analytics::LogScreen(const std::string& screenName) {
  design("screenName:" + screenName);
}

void Analytics::LogEvent(const std::string& eventCategory, const std::string& eventName, float value) {
  design(eventCategory + ":" + eventName + ":" + numberText(value));
}

void Analytics::LogLevelStart(int levelNo) {
  progression(sdk::ProgressionStatus::Start, levelNo);
}

// Sends two events: completing level 12 gives a progression event with score 12 and the design
// event "LevelComplete:levelNumber:12". LogLevelFail does the same, while LogLevelStart sends only
// the progression.
void Analytics::LogLevelComplete(int levelNo) {
  progression(sdk::ProgressionStatus::Complete, levelNo);
  LogEvent("LevelComplete", "levelNumber", static_cast<float>(levelNo));
}

void Analytics::LogLevelFail(int levelNo, const std::string& reason) {
  // An empty reason stays empty here, because reasonCode would turn it into "unknown".
  progression(sdk::ProgressionStatus::Fail, levelNo, reason.empty() ? std::string() : reasonCode(reason));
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

// Reduces a message shown to the player to a short code of lower-case letters, digits and single
// underscores: "Time's up!" becomes "time_s_up".
std::string Analytics::reasonCode(const std::string& reason) {
  std::string text = reason;
  // "You finished 4th": the place is the figure.
  if (text.starts_with("You finished ")) {
    // 13 is the length of "You finished " with its trailing space, so "You finished 4th" leaves
    // "4th".
    const std::string rest = text.substr(13);
    const auto digits = rest.find_first_not_of("0123456789");
    // Needs at least one digit with something after it: "4th" gives "finished_4". "You finished
    // last" has no digit in front and falls through to "you_finished_last".
    if (digits != 0 && digits != std::string::npos) return "finished_" + rest.substr(0, digits);
  }
  std::string code;
  for (const char c : text) {
    // The casts matter because isalnum and tolower are undefined for negative char values, which
    // bytes outside ASCII can be.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!code.empty() && code.back() != '_') {
      // Added only after a letter or digit, so a run of punctuation gives one underscore and none
      // comes first.
      code += '_';
    }
  }
  while (!code.empty() && code.back() == '_') code.pop_back();
  // Text without a single letter or digit, such as "!!!", would otherwise give an empty code.
  return code.empty() ? "unknown" : code;
}

void Analytics::adOutcome(int network, const std::string& event, const std::string& format,
                          const std::string& unit, const std::string& detail) {
  auto* s = service();
  if (!s) return;
  const std::string name = "adnet" + std::to_string(network);
  // Handled before the format is examined, since an unrecognised format ends the method below.
  if (event == "init_failed") return s->addErrorEvent("ad_init_failed", name);
  sdk::AdType type = sdk::AdType::Interstitial;
  if (format == "rewarded")
    type = sdk::AdType::RewardedVideo;
  else if (format == "banner")
    type = sdk::AdType::Banner;
  else if (format == "mrec")
    type = sdk::AdType::Mrec;
  else if (format != "interstitial")
    return;  // the networks' start-up and other events without a format
  static const std::map<std::string, sdk::AdAction> kActions = {{"load", sdk::AdAction::Request},
                                                                {"loaded", sdk::AdAction::Fill},
                                                                {"show", sdk::AdAction::Show},
                                                                {"show_failed", sdk::AdAction::FailedShow},
                                                                {"click", sdk::AdAction::Click},
                                                                {"closed", sdk::AdAction::Close},
                                                                {"reward", sdk::AdAction::RewardReceived}};
  // No fill is an ordinary answer and gives only an ad event. Network 2 failing with another
  // detail, say "timeout", gives a LoadFailed event for "adnet2" and also an error event carrying
  // "timeout".
  if (event == "load_failed") {
    const bool noFill = detail == "no_fill";
    s->addAdEvent(noFill ? sdk::AdAction::NoFill : sdk::AdAction::LoadFailed, type, name, unit);
    if (!noFill) s->addErrorEvent("ad_load_failed", detail.empty() ? "unknown" : detail);
    return;
  }
  const auto it = kActions.find(event);
  // Event names missing from the table are dropped silently.
  if (it != kActions.end()) s->addAdEvent(it->second, type, name, unit);
}

// Files the held-back request as a no fill under the name "frequency_cap", which keeps it apart
// from the networks' own "adnet" entries.
void Analytics::interstitialCapped() {
  adEvent(sdk::AdAction::NoFill, sdk::AdType::Interstitial, "frequency_cap", "interstitial");
}

void Analytics::reportError(const std::string& kind, const std::string& detail) {
  if (auto* s = service()) s->addErrorEvent(kind, detail);
}

void Analytics::applicationQuit(std::chrono::milliseconds uploadWait) {
  auto* s = service();
  if (!s) return;
  s->endSession();
  // The session is ended first so that its closing event can be part of the wait. A zero or
  // negative time skips the wait altogether.
  if (uploadWait.count() > 0) s->waitUntilSent(uploadWait);
}

void Analytics::withdrawConsent() {
  if (auto* s = service()) s->setConsent(false);
}

}  // namespace tc
