#pragma once
#include <array>
#include <string>

namespace tc {

namespace detail {
/// The values of a new process, written here only; GameConstants::reset() returns to them.
struct GameConstantsState {
  int activeLevel = 1;
  int rateUsCount = 0;
  int activeCharacter = 1;
  std::array<int, 20> riderCount = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::string packageName = "city.throttle.game";
  std::string moreAppsLink = "https://store.example.com/store/apps/developer?id=Throttle+City+Studio";
  std::string rateUsLink = "https://store.example.com/store/apps/details?id=" + packageName;
  bool isLevelComplete = false;
  bool grenadeCheck = false;
  bool policyPanelOn = false;
  bool firstTimeCheck = false;
  bool LocalAdMM = true;
  bool LocalAdSS = true;
};
}  // namespace detail

/// The process-wide game state: read and written directly by every part of the game. Values
/// chosen in the menus carry into the gameplay scene and back; only the settings store persists.
struct GameConstants {
 private:
  static inline detail::GameConstantsState state_;

 public:
  /// Level being played or about to be loaded (1..20; 21 after level 20 was completed).
  static inline int& activeLevel = state_.activeLevel;
  /// Level completions counted towards the rate panel in this process (0 or 1).
  static inline int& rateUsCount = state_.rateUsCount;
  /// Chosen rider and bike, 1-based.
  static inline int& activeCharacter = state_.activeCharacter;
  /// Per-level lap target, indexed by activeLevel - 1.
  static inline std::array<int, 20>& riderCount = state_.riderCount;

  // Names of the stored keys.
  static inline const std::string unlockedLevels = "unlockedLevels";
  static inline const std::string rateUs = "rateUs";
  static inline const std::string tutorial = "tutorial";
  static inline const std::string car1 = "car1";
  static inline const std::string car2 = "car2";
  static inline const std::string car3 = "car3";
  static inline const std::string car4 = "car4";
  static inline const std::string car5 = "car5";
  static inline const std::string privacy = "privacy";
  static inline const std::string entryCheck = "entryCheck";

  /// The application's package identifier; only used to build rateUsLink.
  static inline std::string& packageName = state_.packageName;
  /// The store's page of the maker's apps.
  static inline std::string& moreAppsLink = state_.moreAppsLink;
  /// The store's app-details page of this game.
  static inline std::string& rateUsLink = state_.rateUsLink;

  static inline bool& isLevelComplete = state_.isLevelComplete;
  static inline bool& grenadeCheck = state_.grenadeCheck;
  static inline bool& policyPanelOn = state_.policyPanelOn;
  static inline bool& firstTimeCheck = state_.firstTimeCheck;
  static inline bool& LocalAdMM = state_.LocalAdMM;
  static inline bool& LocalAdSS = state_.LocalAdSS;

  /// Stored key names of the five bike rewards, car1..car5 for bikes 2..6.
  static const std::string& carKey(int n);
  /// Sets the store links from the configured store prefix and package name.
  static void configureLinks(const std::string& storeBase, const std::string& package,
                             const std::string& developerId);
  /// Back to the values of a new process (tests, and the soak run's campaign loop).
  static void reset() { state_ = {}; }
};

}  // namespace tc
