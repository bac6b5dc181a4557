/*
 * Derives all draws from one 64-bit state that each call to next() advances.
 */
#include "platform/core/Random.h"

namespace tc {

// The same state as seed(0) gives.
uint64_t Random::state_ = 0x9E3779B97F4A7C15ull;

void Random::seed(uint64_t s) {
  state_ = s ^ 0x9E3779B97F4A7C15ull;
}

// splitmix64: small, fast and identical on every platform, unlike std distributions.
uint64_t Random::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Random::value() {
  // Keeps the top 53 bits and scales by 2^-53, so the largest result is 1 - 2^-53.
  return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widened first, as hi - lo can overflow int: the full range spans 4294967295.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  return static_cast<int>(lo + static_cast<int64_t>(next() % span));
}

float Random::range(float lo, float hi) {
  return lo + static_cast<float>(value()) * (hi - lo);
}

}  // namespace tc
