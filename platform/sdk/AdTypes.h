#pragma once

#include <functional>
#include <string>

namespace tc::sdk {

/// What kind of ad an event or overlay is about.
enum class AdFormat { Interstitial, Rewarded, Banner, Mrec };

/// "interstitial", "rewarded", "banner" or "mrec", as written in traces.
const char* formatName(AdFormat format);

/// A banner's size in density-independent pixels. `fullWidth` banners span the screen's width.
struct AdSize {
  int width = 0;
  int height = 0;
  bool fullWidth = false;

  static const AdSize Banner;           ///< 320 x 50
  static const AdSize SmartBanner;      ///< full width x 50
  static const AdSize MediumRectangle;  ///< 300 x 250

  bool operator==(const AdSize&) const = default;
};

/// Where a banner sits on the screen; the numbers are part of the settings format.
enum class AdPosition {
  Top = 0,
  Bottom = 1,
  TopLeft = 2,
  TopRight = 3,
  BottomLeft = 4,
  BottomRight = 5,
  Center = 6
};

/// The full-screen ad a network has up, for the renderer's overlay.
struct ShownAd {
  int network = 0;
  AdFormat format = AdFormat::Interstitial;
  std::string unit;
  double secondsUp = 0;  ///< loop time since it went up
};

/// A banner that is on screen, for the renderer's overlay.
struct VisibleBanner {
  int network = 0;
  std::string unit;
  AdSize size;
  AdPosition position = AdPosition::Top;
};

/// Told of everything a network does: (network 1 or 2, event, format name or "", unit or placement or "",
/// detail). Events: init, init_failed, load, loaded, load_failed, show, show_failed, closed, reward, click.
/// `detail` says why a load failed ("no_fill", "invalid_request", "not_started"), else it is empty.
/// Always called on the thread that calls tick, from inside tick.
using AdObserver = std::function<void(int network, const std::string& event, const std::string& format,
                                      const std::string& unit, const std::string& detail)>;

}  // namespace tc::sdk
