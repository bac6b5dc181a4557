#pragma once
#include <array>
#include <string>

namespace tc {

/// The process-wide game state: read and written directly by every part of the game. Values
/// chosen in the menus carry into the gameplay scene and back; only the settings store persists.
struct GameConstants {
  /// Level being played or about to be loaded (1..20; 21 after level 20 was completed).
  static inline int activeLevel = 1;
  /// Level completions counted towards the rate panel in this process (0 or 1).
  static inline int rateUsCount = 0;
  /// Chosen rider and bike, 1-based.
  static inline int activeCharacter = 1;
  /// Per-level lap target, indexed by activeLevel - 1.
  static inline std::array<int, 20> riderCount = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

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
  static inline std::string packageName = "city.throttle.game";
  /// The store's page of the maker's apps.
  static inline std::string moreAppsLink =
      "https://store.example.com/store/apps/developer?id=Throttle+City+Studio";
  /// The store's app-details page of this game.
  static inline std::string rateUsLink = "https://store.example.com/store/apps/details?id=" + packageName;

  static inline bool isLevelComplete = false;
  static inline bool grenadeCheck = false;
  static inline bool policyPanelOn = false;
  static inline bool firstTimeCheck = false;
  static inline bool LocalAdMM = true;
  static inline bool LocalAdSS = true;

  /// Stored key names of the five bike rewards, car1..car5 for bikes 2..6.
  static const std::string& carKey(int n);
  /// Sets the store links from the configured store prefix and package name.
  static void configureLinks(const std::string& storeBase, const std::string& package,
                             const std::string& developerId);
  /// Back to the values of a new process (tests, and the soak run's campaign loop).
  static void reset();
};

}  // namespace tc
