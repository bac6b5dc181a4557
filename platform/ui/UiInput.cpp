#include "platform/ui/UiInput.h"

#include <cmath>
#include <limits>

#include "platform/input/Input.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {

bool laidOut(const UiLayout& layout, const Button* b) {
  if (!b) return false;
  for (const UiNode& n : layout.nodes())
    if (n.button == b) return true;
  return false;
}

glm::vec2 centre(const glm::vec4& r) {
  return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
}

}  // namespace

void UiInput::candidates(const UiLayout& layout) {
  candidates_.clear();
  const auto& nodes = layout.nodes();
  int canvas = -1;
  for (size_t i = nodes.size(); i-- > 0;) {
    const UiNode& n = nodes[i];
    if (canvas >= 0 && n.canvas != canvas) break;
    if (!n.button || !n.button->enabled() || !n.button->interactable || !layout.reachable(*n.button))
      continue;
    canvas = n.canvas;
    candidates_.insert(candidates_.begin(), static_cast<int>(i));
  }
}

Button* UiInput::step(const UiLayout& layout, const glm::vec2& d) const {
  const auto& nodes = layout.nodes();
  const int from = layout.indexOf(&focused_->gameObject());
  const glm::vec2 p = centre(nodes[static_cast<size_t>(from)].rect);
  Button* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (int i : candidates_) {
    const UiNode& n = nodes[static_cast<size_t>(i)];
    if (n.button == focused_) continue;
    const glm::vec2 v = centre(n.rect) - p;
    const float along = glm::dot(v, d);
    if (along <= 1.0f) continue;
    // Prefer buttons straight ahead: sideways distance counts double.
    const float score = along + 2.0f * std::abs(v.x * d.y - v.y * d.x);
    if (score < bestScore) {
      bestScore = score;
      best = n.button;
    }
  }
  return best;
}

void UiInput::update(const Input& input, const glm::vec2& pointer, const UiLayout& layout, bool blocked) {
  if (!laidOut(layout, down_.get())) down_ = nullptr;
  if (!laidOut(layout, focused_.get())) focused_ = nullptr;
  if (blocked) {
    hovered_ = nullptr;
    down_ = nullptr;
    pointerTaken_ = input.mouseHeld(0);
    return;
  }
  hovered_ = layout.buttonAt(pointer);
  if (input.mousePressed(0)) pointerTaken_ = hovered_ != nullptr;
  if (!input.mouseHeld(0)) pointerTaken_ = false;

  if (input.mousePressed(0)) down_ = hovered_ && hovered_->interactable ? hovered_ : nullptr;
  if (input.mouseReleased(0)) {
    Button* clicked = down_ && hovered_ == down_ ? down_.get() : nullptr;
    down_ = nullptr;
    if (clicked) {
      // The focus follows the pointer's click, so keys go on from the button last used and one
      // highlight marks it; never on a canvas without a focus of its own (the riding display),
      // where pad A opens the throttle and must not press what was clicked.
      const int node = layout.indexOf(&clicked->gameObject());
      const UiNode* n = node >= 0 ? &layout.nodes()[static_cast<size_t>(node)] : nullptr;
      const Canvas* canvas = n ? layout.canvases()[static_cast<size_t>(n->canvas)] : nullptr;
      if (!canvas || canvas->autoFocus) focused_ = clicked;
      clicked->press();
    }
  }

  const glm::vec2 dirs[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  bool steps[4] = {input.navUp(), input.navDown(), input.navLeft(), input.navRight()};
  const Gamepads& pads = input.pads();
  const bool confirm = input.navConfirm();
  candidates(layout);
  if (focused_) {
    bool ok = false;
    for (int i : candidates_) ok = ok || layout.nodes()[static_cast<size_t>(i)].button == focused_;
    if (!ok) focused_ = nullptr;
  }
  // A screen or panel that comes up brings its focus with it, so the keyboard works from its
  // first frame: its autoFocus button, else its first.
  if (!focused_ && !candidates_.empty()) {
    const UiNode& first = layout.nodes()[static_cast<size_t>(candidates_.front())];
    const Canvas* canvas = layout.canvases()[static_cast<size_t>(first.canvas)];
    if (!canvas || canvas->autoFocus) {
      focused_ = first.button;
      for (int i : candidates_)
        if (layout.nodes()[static_cast<size_t>(i)].button->autoFocus) {
          focused_ = layout.nodes()[static_cast<size_t>(i)].button;
          break;
        }
    }
  }
  // A carousel's arrows: left and right press its previous and next controls.
  for (int k = 2; k < 4; ++k) {
    if (!steps[k]) continue;
    for (int i : candidates_) {
      Button* b = layout.nodes()[static_cast<size_t>(i)].button;
      if (b->arrowKey == (k == 2 ? "left" : "right")) {
        b->press();
        steps[k] = false;
        break;
      }
    }
  }
  const bool anyStep = steps[0] || steps[1] || steps[2] || steps[3];
  if (!anyStep && !confirm) return;
  // Only a canvas without a focus of its own (the riding display) gets here unfocused. Its
  // keys ride (arrows and WASD steer and open the throttle, the stick steers, pad A is the
  // throttle) and Enter is the one that closed what was over it a moment ago (the story's last
  // line): none of them may bring a focus up, or the next Enter would press the HUD's pause
  // control. The D-pad, which rides nothing, can.
  bool summons = false;
  const PadButton dpad[4] = {PadButton::DPadUp, PadButton::DPadDown, PadButton::DPadLeft,
                             PadButton::DPadRight};
  for (int k = 0; k < 4; ++k) summons = summons || (steps[k] && pads.pressed(dpad[k]));
  if (!focused_) {
    if (summons && !candidates_.empty())
      focused_ = layout.nodes()[static_cast<size_t>(candidates_.front())].button;
    return;
  }
  for (int k = 0; k < 4; ++k)
    if (steps[k])
      if (Button* next = step(layout, dirs[k])) focused_ = next;
  if (confirm) focused_->press();
}

UiLooks UiInput::looks(const UiLayout& layout) const {
  UiLooks l;
  if (laidOut(layout, hovered_.get())) l.hovered = hovered_.get();
  if (laidOut(layout, down_.get()) && hovered_ == down_) l.pressed = down_.get();
  if (laidOut(layout, focused_.get())) l.focused = focused_.get();
  return l;
}

}  // namespace tc
