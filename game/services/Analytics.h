#pragma once
#include <chrono>
#include <string>

namespace tc {

/// Turns game moments into analytics events (design ids joined with ":", progression
/// "GamePlay"/"Level" with the level as score, ad events). Static, no state of its own.
class Analytics {
 public:
  static void initialize(bool val);
  static void LogScreen(const std::string& screenName);
  static void LogEvent(const std::string& eventCategory, const std::string& eventName, float value);
  static void LogLevelStart(int levelNo);
  static void LogLevelComplete(int levelNo);
  /// `reason`: the failure as the player read it ("Crashed", "Time up", "You finished 4th"); it
  /// travels as its code (reasonCode) in a field of its own.
  static void LogLevelFail(int levelNo, const std::string& reason = {});
  static void rewardedVideoFailed(const std::string& scene, int value);
  static void rewardGivenToUser(const std::string& scene, int value);
  static void GameOver();

  // What a studio needs beyond the events above. None writes a trace line: the ad outcomes are in
  // the trace as the networks' own lines, and the rest does not steer the game.
  /// One outcome of an ad network (its observer's event, format name, unit, detail): the matching ad
  /// event, and an error event for a failed load or start that is not a plain no fill.
  static void adOutcome(int network, const std::string& event, const std::string& format,
                        const std::string& unit, const std::string& detail);
  /// The frequency cap held an interstitial back: recorded as a no fill (nothing was shown), under
  /// the ad-network name "frequency_cap" since neither network was asked.
  static void interstitialCapped();
  /// An error event: `kind` what failed, `detail` a short code of why.
  static void reportError(const std::string& kind, const std::string& detail = {});
  /// The application ends (quit, window closed, a stop signal): the session ends with its length.
  /// Waits up to `uploadWait` for the queue to reach the collector (at once when it cannot).
  static void applicationQuit(std::chrono::milliseconds uploadWait = {});
  /// The player declined the privacy panel: analytics stops, and the install id is given up.
  static void withdrawConsent();
  /// "Crashed" -> "crashed", "Time up" -> "time_up", "You finished 4th" -> "finished_4"; any other
  /// text in lower case with runs of other characters as "_".
  static std::string reasonCode(const std::string& reason);
  /// The text of a number in a design id: whole numbers without a decimal point.
  static std::string numberText(float value);
};

}  // namespace tc
