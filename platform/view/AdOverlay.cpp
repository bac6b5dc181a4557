/*
 * Draws the ads reported by the ad networks and turns the player's input into close or click calls
 * on them. No ad state is kept here: each call asks the networks afresh what is showing, and the
 * ad's network number picks which one receives the close or click. The only stored value is the
 * pointer, which handleInput() writes and draw() reads for the close control's hover colour, so
 * input should be handled before drawing.
 */
#include "platform/view/AdOverlay.h"

#include <cmath>
#include <string>

#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/AdNetworkOne.h"
#include "platform/sdk/AdNetworkTwo.h"
#include "platform/view/UiLayout.h"

namespace tc {

namespace {

constexpr float W = UiLayout::kWidth, H = UiLayout::kHeight;

// Every number other than the first network's goes to the second. A network with no current
// instance is skipped.
void closeAd(int network) {
  if (network == sdk::AdNetworkOne::kNetwork) {
    if (auto* n = sdk::AdNetworkOne::current()) n->closeCurrentAd();
  } else if (auto* n = sdk::AdNetworkTwo::current()) {
    n->closeCurrentAd();
  }
}

void clickAd(int network) {
  if (network == sdk::AdNetworkOne::kNetwork) {
    if (auto* n = sdk::AdNetworkOne::current()) n->clickCurrentAd();
  } else if (auto* n = sdk::AdNetworkTwo::current()) {
    n->clickCurrentAd();
  }
}

const char* formatTitle(sdk::AdFormat f) {
  switch (f) {
    case sdk::AdFormat::Rewarded:
      return "Rewarded video";
    case sdk::AdFormat::Interstitial:
      return "Interstitial";
    case sdk::AdFormat::Banner:
      return "Banner";
    case sdk::AdFormat::Mrec:
      return "Medium rectangle";
  }
  // Reached only by a value outside the listed formats; the switch has no default.
  return "Ad";
}

}  // namespace

std::optional<sdk::ShownAd> AdOverlay::fullScreenAd() {
  if (auto* one = sdk::AdNetworkOne::current())
    if (auto ad = one->currentFullScreenAd()) return ad;
  if (auto* two = sdk::AdNetworkTwo::current())
    if (auto ad = two->currentFullScreenAd()) return ad;
  return std::nullopt;
}

glm::vec4 AdOverlay::bannerRect(const sdk::AdSize& size, sdk::AdPosition position) {
  const float w = size.fullWidth ? W : static_cast<float>(size.width);
  const float h = static_cast<float>(size.height);
  // Starts at top centre, and each case changes only the axis that differs. A 320x50 banner at
  // Bottom gives x = (1280 - 320) / 2 = 480 and y = 720 - 50 = 670.
  float x = (W - w) * 0.5f, y = 0.0f;
  switch (position) {
    case sdk::AdPosition::Top:
      break;
    case sdk::AdPosition::Bottom:
      y = H - h;
      break;
    case sdk::AdPosition::TopLeft:
      x = 0;
      break;
    case sdk::AdPosition::TopRight:
      x = W - w;
      break;
    case sdk::AdPosition::BottomLeft:
      x = 0;
      y = H - h;
      break;
    case sdk::AdPosition::BottomRight:
      x = W - w;
      y = H - h;
      break;
    case sdk::AdPosition::Center:
      y = (H - h) * 0.5f;
      break;
  }
  return {x, y, w, h};
}

void AdOverlay::draw(Renderer& r) const {
  if (auto* one = sdk::AdNetworkOne::current()) {
    for (const sdk::VisibleBanner& b : one->visibleBanners()) {
      const glm::vec4 rect = bannerRect(b.size, b.position);
      const bool mrec = b.size == sdk::AdSize::MediumRectangle;
      r.drawRect(rect.x, rect.y, rect.z, rect.w, {0.2f, 0.22f, 0.26f, 1.0f});
      // The 2-unit inset leaves the darker rectangle visible as a border.
      r.drawRect(rect.x + 2, rect.y + 2, rect.z - 4, rect.w - 4, {0.95f, 0.94f, 0.9f, 1.0f});
      const float cx = rect.x + rect.z * 0.5f;
      if (mrec) {
        r.drawText("Advertisement", cx, rect.y + rect.w * 0.5f - 30, 28, {0.15f, 0.15f, 0.2f, 1},
                   TextAlign::Center, FontStyle::Bold);
        r.drawText(b.unit, cx, rect.y + rect.w * 0.5f + 10, 14, {0.35f, 0.35f, 0.4f, 1}, TextAlign::Center);
      } else {
        // Centres a line of size 20 vertically: in a banner 50 high it starts 15 below the top.
        r.drawText("Ad  |  " + b.unit, cx, rect.y + (rect.w - 20) * 0.5f, 20, {0.15f, 0.15f, 0.2f, 1},
                   TextAlign::Center);
      }
    }
  }
  const auto ad = fullScreenAd();
  if (!ad) return;
  // Opaque and drawn after the banners, so it hides them along with everything drawn earlier.
  r.drawRect(0, 0, W, H, {0.06f, 0.07f, 0.11f, 1.0f});
  r.drawRect(140, 150, W - 280, 400, {0.13f, 0.15f, 0.22f, 1.0f});
  r.drawText("Advertisement", W * 0.5f, 200, 64, {1.0f, 0.62f, 0.1f, 1.0f}, TextAlign::Center,
             FontStyle::Bold);
  r.drawText(std::string(formatTitle(ad->format)) + " from ad network " + std::to_string(ad->network),
             W * 0.5f, 300, 32, {1, 1, 1, 1}, TextAlign::Center);
  r.drawText(ad->unit, W * 0.5f, 350, 20, {0.7f, 0.72f, 0.78f, 1}, TextAlign::Center);
  const std::string hint = ad->format == sdk::AdFormat::Rewarded ? "Watch to the end to earn your reward"
                                                                 : "Close it with the X, Enter or Escape";
  r.drawText(hint, W * 0.5f, 430, 26, {0.85f, 0.88f, 0.95f, 1}, TextAlign::Center);
  // Counts whole seconds completed: 4.9 shows as "4 s".
  r.drawText(std::to_string(static_cast<int>(std::floor(ad->secondsUp))) + " s", W * 0.5f, 490, 24,
             {0.6f, 0.62f, 0.7f, 1}, TextAlign::Center);
  const glm::vec4& c = kCloseRect;
  // Before the first handleInput() the pointer is (-1, -1), outside the close control, so nothing
  // looks hovered.
  const bool hover = rectContains(c, pointer_);
  r.drawRect(c.x, c.y, c.z, c.w, hover ? glm::vec4(0.85f, 0.3f, 0.25f, 1) : glm::vec4(0.3f, 0.32f, 0.4f, 1));
  r.drawText("X", c.x + c.z * 0.5f, c.y + (c.w - 48) * 0.5f, 48, {1, 1, 1, 1}, TextAlign::Center,
             FontStyle::Bold);
}

bool AdOverlay::takeBackKey(Input& input) {
  if (!input.backPressed()) return false;
  const auto ad = fullScreenAd();
  if (!ad) return false;
  closeAd(ad->network);
  // Consumed only once an ad has been found; without one the key is left for the game's own back
  // handling.
  input.consumeBack();
  return true;
}

bool AdOverlay::handleInput(const Input& input, const glm::vec2& pointer) {
  // Stored even with no ad up, so the hover colour is right on the first frame an ad is drawn.
  pointer_ = pointer;
  const auto ad = fullScreenAd();
  if (!ad) return false;
  // Acts on the press, not the release, and a mouse press wins over a confirm in the same frame,
  // so one call sends at most one action.
  if (input.mousePressed(0)) {
    if (rectContains(kCloseRect, pointer))
      closeAd(ad->network);
    else
      clickAd(ad->network);
  } else if (input.navConfirm()) {
    closeAd(ad->network);
  }
  // Still true on the frame that closes the ad, since `ad` was read beforehand; the closing press
  // therefore does not also reach the UI behind it.
  return true;
}

}  // namespace tc
