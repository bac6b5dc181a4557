#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/Image.h"
#include "platform/render/RenderTypes.h"
#include "platform/sdk/AdTypes.h"

namespace tc {

class Renderer;
class Input;

/// What an ad of the stand-in networks shows: a picture when the game has one (a downloaded
/// promotion creative), else a card drawn from the name.
struct AdCreative {
  std::string name = "Throttle City";
  std::shared_ptr<const Image> picture;
};

/// What the stand-in ad networks have on screen, drawn above everything: their banners and
/// medium rectangles at their positions, and a full-screen interstitial or rewarded ad as an
/// overlay. Every ad is labelled "Advertisement" with its network and format and shows the
/// creative inside its frame; unit ids are never drawn. A full-screen ad counts down
/// kCloseDelay seconds before its close control appears; from then on the control (or Enter,
/// Escape, pad A or B) closes it through the network, and a click anywhere else on it is a click
/// on the ad. While it is up it takes the player's input. Sizes are in the 1280x720 reference
/// space.
class AdOverlay {
 public:
  /// The close control of a full-screen ad.
  static constexpr glm::vec4 kCloseRect{1180.0f, 24.0f, 76.0f, 76.0f};
  /// Seconds a full-screen ad stays up before the player can close it.
  static constexpr double kCloseDelay = 3.0;

  /// The full-screen ad up now, if any (first network first).
  static std::optional<sdk::ShownAd> fullScreenAd();
  /// Where a banner of that size sits for that position.
  static glm::vec4 bannerRect(const sdk::AdSize& size, sdk::AdPosition position);
  /// The ad may be closed now (its countdown has run out).
  static bool closable(const sdk::ShownAd& ad) { return ad.secondsUp + 1e-9 >= kCloseDelay; }
  /// Whole seconds left on the countdown, at least 1 while it runs.
  static int secondsToClose(const sdk::ShownAd& ad);

  /// The back key while a full-screen ad is up goes no further: true when the ad took it. It
  /// closes the ad once the countdown has run out. Windowed and headless runs alike.
  static bool takeBackKey(Input& input);

  /// Asked once a frame while something is drawn; unset, every ad shows the default card.
  std::function<AdCreative()> creative;

  void draw(Renderer& renderer);
  /// This frame's input, `pointer` in reference units. True while a full-screen ad is up: the
  /// game's own UI must then ignore the frame's pointer and navigation.
  bool handleInput(const Input& input, const glm::vec2& pointer);

 private:
  /// The creative's picture inside `rect`, kept to its aspect ratio, or the generated card.
  void drawCreative(Renderer& r, const AdCreative& c, const glm::vec4& rect);
  void drawBanner(Renderer& r, const AdCreative& c, const sdk::VisibleBanner& b);
  void drawFullScreen(Renderer& r, const AdCreative& c, const sdk::ShownAd& ad);
  TextureId texture(Renderer& r, const std::shared_ptr<const Image>& picture);

  glm::vec2 pointer_{-1.0f};
  std::shared_ptr<const Image> uploaded_;
  TextureId texture_{};
};

}  // namespace tc
