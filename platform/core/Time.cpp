/*
 * Derives each frame's deltas from its duration and the time scale, then adds them to the running
 * clocks; a new scale therefore first counts in the next frame's delta.
 */
#include "platform/core/Time.h"

#include "platform/core/Trace.h"

namespace tc {

Time::State Time::s_;

void Time::setTimeScale(double scale) {
  if (scale < 0) scale = 0;
  if (scale == s_.timeScale) return;
  s_.timeScale = scale;
  Trace::emit("timescale", {{"value", scale}});
}

void Time::beginFrame(int64_t frame, double dt, bool held) {
  s_.frame = frame;
  // Multiplied rather than summed, so rounding does not build up: frame 90 at dt 0.02 gives 1.8.
  s_.loopTime = static_cast<double>(frame) * dt;
  if (held) {
    s_.unscaledDelta = s_.deltaTime = 0;
    return;
  }
  s_.unscaledDelta = dt;
  s_.deltaTime = dt * s_.timeScale;
  s_.loopTime = static_cast<double>(frame) * dt;
  // Frame 0 starts the clocks at 0; later frames add their own duration.
  if (frame > 0) {
    s_.gameTime += s_.deltaTime;
    s_.unscaledTime += dt;
  }
}

void Time::reset() {
  s_ = State{};
}

}  // namespace tc
