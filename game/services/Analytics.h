#pragma once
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
  static void LogLevelFail(int levelNo);
  static void rewardedVideoFailed(const std::string& scene, int value);
  static void rewardGivenToUser(const std::string& scene, int value);
  static void GameOver();
  /// The text of a number in a design id: whole numbers without a decimal point.
  static std::string numberText(float value);
};

}  // namespace tc
