/*
 * Loads interstitials through the running network and shows them by way of the base class. An ad
 * object is built only after a successful load and carries the generation read when the load was
 * issued, which ties it to that network.
 */
#include "platform/sdk/InterstitialAd.h"

#include "platform/sdk/AdNetworkOne.h"

namespace tc::sdk {

void InterstitialAd::load(const std::string& unitId, const AdRequest& /*request*/, LoadCallback onLoaded) {
  AdNetworkOne& net = AdNetworkOne::require();
  const std::uint64_t generation = net.generation();
  net.issueLoad(AdFormat::Interstitial, unitId,
                [unitId, generation, onLoaded = std::move(onLoaded)](std::optional<LoadError> error) {
                  if (!onLoaded) return;
                  if (error) {
                    onLoaded(nullptr, error);
                  } else {
                    // The constructor is not public, so std::make_shared could not call it.
                    onLoaded(std::shared_ptr<InterstitialAd>(
                                 new InterstitialAd(AdFormat::Interstitial, unitId, generation)),
                             std::nullopt);
                  }
                });
}

void InterstitialAd::show() {
  present(nullptr);
}

}  // namespace tc::sdk
