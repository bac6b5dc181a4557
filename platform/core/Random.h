#pragma once
#include <cstdint>

namespace tc {

/// The one seeded random source of the game; every draw of game logic comes from here,
/// so the same seed gives the same run.
class Random {
 public:
  static void seed(uint64_t s);
  /// Uniform integer in [minInclusive, maxExclusive); returns minInclusive for an empty range.
  static int range(int minInclusive, int maxExclusive);
  /// Uniform float in [minInclusive, maxInclusive].
  static float range(float minInclusive, float maxInclusive);
  /// Uniform in [0, 1).
  static double value();
  /// The whole generator state: saved and restored to re-run a stretch of play exactly.
  static uint64_t state() { return state_; }
  static void setState(uint64_t s) { state_ = s; }

 private:
  static uint64_t next();
  static uint64_t state_;
};

}  // namespace tc
