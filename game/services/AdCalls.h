#pragma once
#include <functional>

#include "platform/core/Component.h"

namespace tc {

/// The ad manager over the two ad networks: one per process, on an object that survives scene
/// changes. The game reaches it through VorlAdHandler, except the level skip, which calls
/// ShowRewardedAd directly.
class AdCalls : public Component {
 public:
  using Action = std::function<void()>;
  static inline AdCalls* instance = nullptr;

  void initializeSDK();
  void showInterstitial();
  /// Exactly one of the two runs for a shown offer (on the main thread), or neither when
  /// nothing could be shown; `Fail` runs synchronously when no network can show.
  void ShowRewardedAd(Action Success, Action Fail);
  void showBigBanner();
  void hideBigBanner();
  void HideBanner();
};

}  // namespace tc
