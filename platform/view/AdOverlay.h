#pragma once
#include <glm/glm.hpp>
#include <optional>

#include "platform/sdk/AdTypes.h"

namespace tc {

class Renderer;
class Input;

/// What the stand-in ad networks have on screen, drawn above everything: their banners and
/// medium rectangles at their positions, and a full-screen interstitial or rewarded ad as an
/// overlay with a close control. While a full-screen ad is up it takes the player's input: the
/// close control (or Enter, Escape, pad A or B) closes it through the network, a click anywhere
/// else on it is a click on the ad. Sizes are in the 1280x720 reference space.
class AdOverlay {
 public:
  /// The close control of a full-screen ad.
  static constexpr glm::vec4 kCloseRect{1180.0f, 24.0f, 76.0f, 76.0f};

  /// The full-screen ad up now, if any (first network first).
  static std::optional<sdk::ShownAd> fullScreenAd();
  /// Where a banner of that size sits for that position.
  static glm::vec4 bannerRect(const sdk::AdSize& size, sdk::AdPosition position);

  /// The back key while a full-screen ad is up closes the ad and goes no further: true when it
  /// did. Windowed and headless runs alike.
  static bool takeBackKey(Input& input);

  void draw(Renderer& renderer) const;
  /// This frame's input, `pointer` in reference units. True while a full-screen ad is up: the
  /// game's own UI must then ignore the frame's pointer and navigation.
  bool handleInput(const Input& input, const glm::vec2& pointer);

 private:
  glm::vec2 pointer_{-1.0f};
};

}  // namespace tc
