#pragma once
#include <cstdint>

namespace tc {

/// The one game clock, advanced by the frame loop only. All values in seconds.
/// Game time is scaled by the time scale; loop time is frames x dt from launch, unscaled.
class Time {
 public:
  static constexpr double kFixedDeltaTime = 0.02;

  static double deltaTime() { return s_.deltaTime; }  ///< scaled frame time
  static double unscaledDeltaTime() { return s_.unscaledDelta; }
  static double time() { return s_.gameTime; }  ///< scaled game time since launch
  static double unscaledTime() { return s_.unscaledTime; }
  static double loopTime() { return s_.loopTime; }  ///< frames x dt at the frame's start
  static double timeScale() { return s_.timeScale; }
  static void setTimeScale(double scale);  ///< traced when it changes
  static int64_t frameCount() { return s_.frame; }
  static double fixedDeltaTime() { return kFixedDeltaTime; }
  static bool inFixedStep() { return s_.inFixed; }

  /// Frame loop only: starts frame `frame` whose real duration is `dt`. A held frame moves the
  /// loop time only: both frame deltas are 0 and the game and unscaled clocks stand still.
  static void beginFrame(int64_t frame, double dt, bool held = false);
  static void setInFixedStep(bool on) { s_.inFixed = on; }
  /// Sets the frame number and loop time only (for work done before a frame starts, which
  /// must trace with that frame's time) without advancing the clocks.
  static void setFrameClock(int64_t frame, double loopTime) {
    s_.frame = frame;
    s_.loopTime = loopTime;
  }
  /// Back to launch state (tests and fresh engines).
  static void reset();

 private:
  struct State {
    double deltaTime = 0, unscaledDelta = 0, gameTime = 0, unscaledTime = 0, loopTime = 0;
    double timeScale = 1;
    int64_t frame = 0;
    bool inFixed = false;
  };
  static State s_;
};

}  // namespace tc
