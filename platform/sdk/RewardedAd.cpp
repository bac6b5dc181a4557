/*
 * Loads rewarded ads and adds a reward step to the shared show. load builds the ad only on
 * success, under the generation read when the load was issued. show gives present a step that runs
 * as the ad comes down, before the close is reported.
 */
#include "platform/sdk/RewardedAd.h"

#include "platform/sdk/AdNetworkOne.h"

namespace tc::sdk {

void RewardedAd::load(const std::string& unitId, const AdRequest& /*request*/, LoadCallback onLoaded) {
  AdNetworkOne& net = AdNetworkOne::require();
  const std::uint64_t generation = net.generation();
  net.issueLoad(AdFormat::Rewarded, unitId,
                [unitId, generation, onLoaded = std::move(onLoaded)](std::optional<LoadError> error) {
                  if (!onLoaded) return;
                  if (error) {
                    onLoaded(nullptr, error);
                  } else {
                    onLoaded(
                        std::shared_ptr<RewardedAd>(new RewardedAd(AdFormat::Rewarded, unitId, generation)),
                        std::nullopt);
                  }
                });
}

void RewardedAd::show(std::function<void(Reward)> onUserEarnedReward) {
  AdNetworkOne* net = AdNetworkOne::lookup(generation());
  if (!net) return;
  // Fixed at show time, so changing the setting while the ad is up does not alter the outcome.
  const bool earns = net->behaviour().reward == RewardOutcome::Earned;
  // Capturing `this` is enough because the closure made in present also holds a shared_ptr to the
  // ad.
  present([this, generation = generation(), earns,
           onUserEarnedReward = std::move(onUserEarnedReward)](bool watchedToEnd) {
    AdNetworkOne* owner = AdNetworkOne::lookup(generation);
    if (!owner || !watchedToEnd || !earns) return;
    owner->runtime_.record("reward", AdFormat::Rewarded, adUnitId());
    // A destroyed ad still has its reward recorded; only the handler is held back.
    for (int i = owner->behaviour().twice ? 2 : 1; i > 0; --i)
      if (!destroyed() && onUserEarnedReward) onUserEarnedReward(Reward{"reward", 1});
  });
}

}  // namespace tc::sdk
