#include "platform/sdk/AdTypes.h"

namespace tc::sdk {

const AdSize AdSize::Banner{320, 50, false};
const AdSize AdSize::SmartBanner{0, 50, true};
const AdSize AdSize::MediumRectangle{300, 250, false};

const char* formatName(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Mrec:
      return "mrec";
  }
  return "";
}

}  // namespace tc::sdk
