/*
 * Adjusts a scale between two bounds from the share of the budget each frame uses. Valid samples
 * fill a window; each full window leads to a drop, a raise or no change, and every change starts a
 * new window. Drops are immediate, while raises wait out a holdoff since the last drop.
 */
#include "platform/render/DynamicResolution.h"

#include <algorithm>
#include <cmath>

namespace tc {

DynamicResolution::DynamicResolution(Bounds bounds) : bounds_(bounds) {
  bounds_.min = std::clamp(bounds_.min, 0.05f, 1.0f);
  bounds_.max = std::clamp(bounds_.max, bounds_.min, 1.0f);
  // Written as a negation so that NaN is replaced too.
  if (!(bounds_.step > 0.0f)) bounds_.step = 0.05f;
  scale_ = bounds_.max;
}

void DynamicResolution::reset() {
  scale_ = bounds_.max;
  filled_ = 0;
  frames_ = 0;
  lastDrop_ = lastRaise_ = -1;
  holdoff_ = kMinHoldoff;
}

float DynamicResolution::snapDown(float s) const {
  // The small addend stops rounding from losing a whole step. With min 0.5 and step 0.05, 0.83
  // gives k = 6 and so 0.8.
  const float k = std::floor((s - bounds_.min) / bounds_.step + 1e-4f);
  return std::clamp(bounds_.min + std::max(k, 0.0f) * bounds_.step, bounds_.min, bounds_.max);
}

void DynamicResolution::change(float to) {
  scale_ = to;
  filled_ = 0;  // the next window measures the new scale only
}

float DynamicResolution::frame(double busy, double budget) {
  ++frames_;
  if (!std::isfinite(busy) || !std::isfinite(budget) || budget <= 0.0 || busy < 0.0) return scale_;
  window_[static_cast<std::size_t>(filled_++)] = busy / budget;
  if (filled_ < kWindow) return scale_;
  filled_ = 0;
  std::array<double, kWindow> sorted = window_;
  std::sort(sorted.begin(), sorted.end());
  // The second highest sample, so one slow frame alone can't force a drop.
  const double q = sorted[kWindow - 2];
  const bool raiseFailed = lastRaise_ > lastDrop_ && frames_ - lastRaise_ <= kWindow;
  if (q > kHigh && scale_ > bounds_.min) {
    const float oneDown = snapDown(scale_ - bounds_.step);
    // Treats cost as growing with the square of the scale: a load four times kAim halves it. The
    // minimum with oneDown guarantees at least one step.
    float to = std::min(snapDown(scale_ * static_cast<float>(std::sqrt(kAim / q))), oneDown);
    if (raiseFailed) {
      // The step up did not fit: back to where it came from, and wait longer before the next.
      to = oneDown;
      holdoff_ = std::min(holdoff_ * 2, kMaxHoldoff);
    }
    lastDrop_ = frames_;
    change(to);
  } else if (q < kLow && scale_ < bounds_.max && (lastDrop_ < 0 || frames_ - lastDrop_ >= holdoff_)) {
    lastRaise_ = frames_;
    change(std::min(bounds_.max, snapDown(scale_ + bounds_.step * 1.0001f)));
  } else if (lastRaise_ > lastDrop_ && frames_ - lastRaise_ > 8 * kWindow) {
    // The last raise held: later ones may come sooner again.
    holdoff_ = std::max(kMinHoldoff, holdoff_ / 2);
    // Cleared so that each raise shortens the holdoff only once.
    lastRaise_ = -1;
  }
  return scale_;
}

}  // namespace tc
