#pragma once
#include <array>
#include <cstdint>

namespace tc {

/// Chooses the 3D scene's render scale from how long presented frames keep the loop busy: lowers
/// it when frames run long, raises it back when there is headroom. It only ever reads wall-clock
/// frame costs and only ever sets a drawing size, so nothing it does reaches the simulation.
///
/// Frames are judged in windows of kWindow presented frames by the window's second-longest
/// busy / budget (about its 90th percentile), so one hitch in a window (a scene load) moves nothing
/// while frames that run long now and then still count. Above kHigh the scale drops at
/// once to what should bring the frame to kAim (a pixel's cost goes with scale squared); below
/// kLow it rises one step. The band between the two is wider than one step's growth in pixels
/// ((1 + step / min)^2 < kHigh / kLow), so a frame whose cost is all pixels settles instead of
/// swinging. A raise is tried only `holdoff` frames after the last drop; a raise whose first
/// window runs long is taken back by one step and doubles the holdoff (up to kMaxHoldoff), so a
/// frame that does not fit one step up stops being retried every second; a raise that holds
/// halves it again.
class DynamicResolution {
 public:
  struct Bounds {
    float min = 0.5f;
    float max = 1.0f;
    float step = 0.05f;  ///< scales are min + k * step, up to max
  };
  static constexpr int kWindow = 12;
  static constexpr double kHigh = 0.90;
  static constexpr double kLow = 0.70;
  static constexpr double kAim = 0.75;
  static constexpr int kMinHoldoff = 60;
  static constexpr int kMaxHoldoff = 960;

  DynamicResolution() : DynamicResolution(Bounds{}) {}
  explicit DynamicResolution(Bounds bounds);

  /// One presented frame: the seconds it kept the loop busy (everything but waiting for its due
  /// time, the swap included) and the seconds it had. Returns the scale for the next frame.
  float frame(double busySeconds, double budgetSeconds);
  float scale() const { return scale_; }
  /// Back to the largest scale, nothing measured.
  void reset();

 private:
  float snapDown(float s) const;
  void change(float to);

  Bounds bounds_;
  float scale_;
  std::array<double, kWindow> window_{};
  int filled_ = 0;
  int64_t frames_ = 0;
  int64_t lastDrop_ = -1;   ///< frame of the last drop; -1: none yet
  int64_t lastRaise_ = -1;  ///< frame of the last raise
  int holdoff_ = kMinHoldoff;
};

}  // namespace tc
