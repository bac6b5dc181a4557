/*
 * Passes calls on a banner to the network it was created on. The constructor registers the view
 * and keeps the network's generation and the banner's id; the later calls look that generation up
 * and do nothing when no network is found.
 */
#include "platform/sdk/BannerView.h"

#include "platform/sdk/AdNetworkOne.h"

namespace tc::sdk {

BannerView::BannerView(const std::string& unitId, AdSize size, AdPosition position) {
  AdNetworkOne& net = AdNetworkOne::require();
  generation_ = net.generation();
  id_ = net.addBanner(this, unitId, size, position);
}

BannerView::~BannerView() {
  // An earlier destroy() leaves id_ set, so removeBanner may receive the same id twice.
  destroy();
}

void BannerView::loadAd(const AdRequest& /*request*/) {
  if (AdNetworkOne* net = AdNetworkOne::lookup(generation_)) net->loadBanner(id_);
}

void BannerView::show() {
  if (AdNetworkOne* net = AdNetworkOne::lookup(generation_)) net->setBannerHidden(id_, false);
}

void BannerView::hide() {
  if (AdNetworkOne* net = AdNetworkOne::lookup(generation_)) net->setBannerHidden(id_, true);
}

void BannerView::destroy() {
  if (AdNetworkOne* net = AdNetworkOne::lookup(generation_)) net->removeBanner(id_);
}

}  // namespace tc::sdk
