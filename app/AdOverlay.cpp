/*
 * Draws the ads that two ad networks have up and turns the player's input into close and click
 * calls on the network that owns the ad. No ad is remembered here: draw(), takeBackKey() and
 * handleInput() each ask the networks again, so they follow whatever is up at that moment. Banners
 * are read from the first network, full-screen ads from either. Both kinds of ad go through
 * drawCreative() or drawCard(), which turn one shared creative into a picture or a generated card.
 * What lasts between frames is the pointer, stored by handleInput() for the hover colour in
 * drawing, and the one uploaded texture.
 */
#include "app/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/AdNetworkOne.h"
#include "platform/sdk/AdNetworkTwo.h"
#include "platform/ui/UiLayout.h"

namespace tc {

namespace {

constexpr float W = UiLayout::kWidth, H = UiLayout::kHeight;
constexpr glm::vec4 kInk{0.1f, 0.1f, 0.14f, 1.0f};
constexpr glm::vec4 kLabel{1.0f, 0.8f, 0.2f, 1.0f};

// Any id other than the first network's goes to the second. A network without a current instance
// is skipped, so the call then does nothing.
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
  return "Ad";
}

std::string label(int network, const char* format) {
  return std::string("Advertisement \xC2\xB7 ad network ") + std::to_string(network) + " \xC2\xB7 " + format;
}

/// `text` at the largest size up to `size` (down to 60% of it) that fits `width`; cut with an
/// ellipsis when even that is too wide. Never draws outside [x - width/2, x + width/2].
void fitText(Renderer& r, std::string text, float x, float y, float width, float size, const glm::vec4& color,
             FontStyle style = FontStyle::Regular) {
  // Shrinks one unit at a time, and the last step may land just under the limit: for size 26 the
  // limit is 15.6, so 16 still shrinks and the smallest size is 15.
  float s = size;
  while (s > size * 0.6f && r.measureText(text, s, style).x > width) s -= 1.0f;
  while (text.size() > 1 && r.measureText(text, s, style).x > width) {
    // UTF-8 continuation bytes have the form 10xxxxxx, which the 0xC0 mask turns into 0x80. They
    // are removed together with their lead byte, so the cut never leaves half a character.
    text.pop_back();
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
    // The ellipsis is measured as part of the text. If the result is still too wide, its three
    // bytes come off again before the next cut, so ellipses never pile up.
    text += "\xE2\x80\xA6";
    if (r.measureText(text, s, style).x <= width) break;
    text.erase(text.size() - 3);
  }
  r.drawText(text, x, y, s, color, TextAlign::Center, style);
}

/// The card an ad shows without a picture: a sunset over a night road with the name on it; in
/// a strip too low for the road, only the sky and the name.
void drawCard(Renderer& r, const std::string& name, const glm::vec4& b) {
  // Rectangles are packed as x, y, width, height, so b.z is a width and b.w a height.
  const float x = b.x, y = b.y, w = b.z, h = b.w;
  const bool roomy = h >= 120;
  const float sky = roomy ? h * 0.62f : h;
  constexpr int kBands = 12;
  for (int i = 0; i < kBands; ++i) {
    // Dividing by kBands - 1 makes the first band exactly the top colour (t = 0) and the last
    // exactly the bottom one (t = 1). Each band is one unit taller than its share, so rounding
    // opens no gap before the next.
    const float t = static_cast<float>(i) / (kBands - 1);
    const glm::vec4 c = glm::mix(glm::vec4(0.16f, 0.12f, 0.36f, 1), glm::vec4(0.95f, 0.45f, 0.2f, 1), t);
    r.drawRect(x, y + sky * static_cast<float>(i) / kBands, w, sky / kBands + 1, c);
  }
  if (!roomy) {
    fitText(r, name, x + w * 0.5f, y + h * 0.2f, w * 0.92f, h * 0.55f, {1, 1, 1, 1}, FontStyle::Bold);
    return;
  }
  r.drawRect(x, y + sky, w, h - sky, {0.12f, 0.12f, 0.15f, 1});
  // Lane marks running to the horizon.
  for (int i = 0; i < 4; ++i) {
    // Marks grow as they come nearer. On an 800x450 card the first is 16x9 at 297 below the top,
    // the last 46x22.5 at about 398.
    const float t = static_cast<float>(i) / 4.0f;
    const float mw = w * (0.02f + 0.05f * t), mh = h * (0.02f + 0.04f * t);
    r.drawRect(x + w * 0.5f - mw * 0.5f, y + h * (0.66f + 0.3f * t), mw, mh, {0.95f, 0.9f, 0.5f, 1});
  }
  fitText(r, name, x + w * 0.5f, y + h * 0.22f, w * 0.9f, std::min(h * 0.16f, 56.0f), {1, 1, 1, 1},
          FontStyle::Bold);
  // The button is only part of the picture: handleInput() counts a press anywhere outside the
  // close control as a click on the ad.
  const float pw = std::min(w * 0.4f, 220.0f), ph = std::min(h * 0.1f, 44.0f);
  r.drawRect(x + (w - pw) * 0.5f, y + h * 0.44f, pw, ph, {0.2f, 0.7f, 0.3f, 1});
  fitText(r, "Play free", x + w * 0.5f, y + h * 0.44f + ph * 0.18f, pw * 0.9f, ph * 0.6f, {1, 1, 1, 1},
          FontStyle::Bold);
}

}  // namespace

std::optional<sdk::ShownAd> AdOverlay::fullScreenAd() {
  if (auto* one = sdk::AdNetworkOne::current())
    if (auto ad = one->currentFullScreenAd()) return ad;
  if (auto* two = sdk::AdNetworkTwo::current())
    if (auto ad = two->currentFullScreenAd()) return ad;
  return std::nullopt;
}

int AdOverlay::secondsToClose(const sdk::ShownAd& ad) {
  // The 1e-9 matches the tolerance in closable(), so number and control change together. An ad up
  // for 0 s shows 3, for 1 s shows 2, for 2.5 s shows 1; a time a hair below 1 s still shows 2.
  return std::max(1, static_cast<int>(std::ceil(kCloseDelay - ad.secondsUp - 1e-9)));
}

glm::vec4 AdOverlay::bannerRect(const sdk::AdSize& size, sdk::AdPosition position) {
  const float w = size.fullWidth ? W : static_cast<float>(size.width);
  const float h = static_cast<float>(size.height);
  // Starts centred at the top, and each case changes just the coordinate that differs. A 320x50
  // banner at Bottom gets x = (1280 - 320) / 2 = 480 and y = 720 - 50 = 670.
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

TextureId AdOverlay::texture(Renderer& r, const std::shared_ptr<const Image>& picture) {
  // One texture is cached, keyed by the picture's address. Holding the shared pointer in uploaded_
  // keeps that address from being reused by a new image. An image changed in place is not uploaded
  // again, and alternating between two pictures would upload on every call.
  if (picture != uploaded_) {
    if (texture_) r.destroyTexture(texture_);
    texture_ = {};
    uploaded_ = picture;
    // A missing picture or one without area leaves the id empty, which sends drawCreative() to the
    // card.
    if (picture && picture->width > 0 && picture->height > 0) texture_ = r.createTexture(*picture);
  }
  return texture_;
}

void AdOverlay::drawCreative(Renderer& r, const AdCreative& c, const glm::vec4& b) {
  const TextureId tex = texture(r, c.picture);
  if (!tex) {
    drawCard(r, c.name, b);
    return;
  }
  r.drawRect(b.x, b.y, b.z, b.w, {0.05f, 0.05f, 0.07f, 1});
  // The division is sound because texture() creates a texture only for a picture with positive
  // width and height.
  const float aspect = static_cast<float>(c.picture->width) / static_cast<float>(c.picture->height);
  // Fits the width first, then the height if that overflows. In an 800x450 frame a 1000x500
  // picture becomes 800x400 with bars of 25 above and below; a 500x500 one becomes 450x450 with
  // 175 at each side.
  float w = b.z, h = b.z / aspect;
  if (h > b.w) {
    h = b.w;
    w = b.w * aspect;
  }
  r.drawRect(b.x + (b.z - w) * 0.5f, b.y + (b.w - h) * 0.5f, w, h, {1, 1, 1, 1}, tex);
}

void AdOverlay::drawBanner(Renderer& r, const AdCreative& c, const sdk::VisibleBanner& b) {
  const glm::vec4 rect = bannerRect(b.size, b.position);
  const bool mrec = b.size == sdk::AdSize::MediumRectangle;
  r.drawRect(rect.x, rect.y, rect.z, rect.w, {0.85f, 0.86f, 0.9f, 1});
  if (mrec) {
    // Label strip on top, the creative beneath it.
    constexpr float kStrip = 24;
    r.drawRect(rect.x + 1, rect.y + 1, rect.z - 2, kStrip, kInk);
    fitText(r, label(b.network, "Medium rectangle"), rect.x + rect.z * 0.5f, rect.y + 5, rect.z - 12, 13,
            kLabel);
    drawCreative(r, c, {rect.x + 1, rect.y + 1 + kStrip, rect.z - 2, rect.w - kStrip - 2});
    return;
  }
  // A small "Ad" badge on the left, the creative beside it with its name and the label.
  constexpr float kBadge = 34;
  r.drawRect(rect.x + 1, rect.y + 1, kBadge, rect.w - 2, kInk);
  r.drawText("Ad", rect.x + 1 + kBadge * 0.5f, rect.y + (rect.w - 16) * 0.5f, 16, kLabel, TextAlign::Center,
             FontStyle::Bold);
  // Leaves one unit between badge and creative and one at the right edge: the area starts at 36
  // and ends at the banner's width minus 1.
  const glm::vec4 art{rect.x + kBadge + 2, rect.y + 1, rect.z - kBadge - 3, rect.w - 2};
  if (c.picture) {
    // The picture gets a box 1.6 times as wide as it is high, and the text takes the rest. In a
    // 320x50 banner the area is 283x48, the box 76.8 wide, and about 198 is left for name and
    // label.
    drawCreative(r, c, {art.x, art.y, art.w * 1.6f, art.w});
    const float tx = art.x + art.w * 1.6f + 4, tw = art.x + art.z - tx - 4;
    fitText(r, c.name, tx + tw * 0.5f, art.y + 6, tw, 18, kInk, FontStyle::Bold);
    fitText(r, label(b.network, "Banner"), tx + tw * 0.5f, art.y + 28, tw, 12, {0.3f, 0.3f, 0.38f, 1});
  } else {
    // Without a picture the card takes the upper 66% and the label the lower 34%. Below a height
    // of 120, drawCard() leaves out the road.
    drawCard(r, c.name, {art.x, art.y, art.z, art.w * 0.66f});
    r.drawRect(art.x, art.y + art.w * 0.66f, art.z, art.w * 0.34f, kInk);
    fitText(r, label(b.network, "Banner"), art.x + art.z * 0.5f, art.y + art.w * 0.66f + 2, art.z - 8, 12,
            kLabel);
  }
}

void AdOverlay::drawFullScreen(Renderer& r, const AdCreative& c, const sdk::ShownAd& ad) {
  r.drawRect(0, 0, W, H, {0.04f, 0.045f, 0.07f, 1.0f});
  // The label bar along the top, with the close control at its right end.
  r.drawRect(0, 0, W, 124, {0.09f, 0.1f, 0.15f, 1});
  r.drawText("Advertisement", 40, 26, 40, kLabel, TextAlign::Left, FontStyle::Bold);
  r.drawText(std::string(formatTitle(ad.format)) + " from ad network " + std::to_string(ad.network), 42, 78,
             22, {0.85f, 0.87f, 0.92f, 1});
  // Centred across the 1280 width and ending at 600, between the label bar (down to 124) and the
  // hint at 630.
  const glm::vec4 art{240, 150, 800, 450};
  drawCreative(r, c, art);
  std::string hint;
  if (ad.format == sdk::AdFormat::Rewarded)
    hint = "Watch to the end to earn your reward";
  else if (closable(ad))
    hint = "Close it with the X, Enter or Esc";
  else
    hint = "You can close this ad in " + std::to_string(secondsToClose(ad)) + " s";
  fitText(r, hint, W * 0.5f, 630, 1000, 26, {0.85f, 0.88f, 0.95f, 1});
  const glm::vec4& k = kCloseRect;
  if (closable(ad)) {
    // pointer_ starts at (-1, -1), outside the control, so nothing is highlighted before the first
    // handleInput().
    const bool hover = rectContains(k, pointer_);
    r.drawRect(k.x, k.y, k.z, k.w,
               hover ? glm::vec4(0.85f, 0.3f, 0.25f, 1) : glm::vec4(0.3f, 0.32f, 0.4f, 1));
    r.drawText("X", k.x + k.z * 0.5f, k.y + (k.w - 48) * 0.5f, 48, {1, 1, 1, 1}, TextAlign::Center,
               FontStyle::Bold);
  } else {
    r.drawRect(k.x, k.y, k.z, k.w, {0.16f, 0.17f, 0.22f, 1});
    r.drawText(std::to_string(secondsToClose(ad)), k.x + k.z * 0.5f, k.y + (k.w - 40) * 0.5f, 40,
               {0.7f, 0.72f, 0.8f, 1}, TextAlign::Center, FontStyle::Bold);
  }
}

void AdOverlay::draw(Renderer& r) {
  const auto ad = fullScreenAd();
  sdk::AdNetworkOne* one = sdk::AdNetworkOne::current();
  const std::vector<sdk::VisibleBanner> banners =
      one ? one->visibleBanners() : std::vector<sdk::VisibleBanner>{};
  // Leaves before asking for the creative, so the callback is not run in frames without ads.
  if (!ad && banners.empty()) return;
  const AdCreative c = creative ? creative() : AdCreative{};
  // Banners come first because the full-screen ad paints an opaque background over them.
  for (const sdk::VisibleBanner& b : banners) drawBanner(r, c, b);
  if (ad) drawFullScreen(r, c, *ad);
}

bool AdOverlay::takeBackKey(Input& input) {
  if (!input.backPressed()) return false;
  const auto ad = fullScreenAd();
  if (!ad) return false;
  if (closable(*ad)) closeAd(ad->network);
  // The key is consumed during the countdown too; otherwise the game behind the ad would react to
  // a press that could not close it.
  input.consumeBack();
  return true;
}

bool AdOverlay::handleInput(const Input& input, const glm::vec2& pointer) {
  // Stored even when no full-screen ad is up, so the hover test has a current position as soon as
  // one appears.
  pointer_ = pointer;
  const auto ad = fullScreenAd();
  if (!ad) return false;
  if (input.mousePressed(0)) {
    if (rectContains(kCloseRect, pointer)) {
      // A press on the control during the countdown does nothing; it does not count as a click on
      // the ad.
      if (closable(*ad)) closeAd(ad->network);
    } else {
      clickAd(ad->network);
    }
  } else if (input.navConfirm() && closable(*ad)) {
    closeAd(ad->network);
  }
  // Also true in the frame that closes the ad, so the closing press does not reach the game's UI.
  return true;
}

}  // namespace tc
