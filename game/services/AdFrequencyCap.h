#pragma once

namespace tc {

/// How often a full-screen ad may come, across both networks, as the networks' own frequency
/// settings offer: none in the first `sessionStartS` seconds of the session, and at least
/// `intervalS` seconds between two. Times are the frame loop's clock (Time::loopTime: frames x dt
/// since launch, unscaled), never the wall clock, so headless runs stay deterministic. That clock
/// runs on while the game is paused and while an ad holds the world, so the seconds an ad is up
/// count towards the interval. 0 turns either rule off.
class AdFrequencyCap {
 public:
  AdFrequencyCap() = default;
  AdFrequencyCap(double intervalS, double sessionStartS)
      : interval_(intervalS), sessionStart_(sessionStartS) {}

  /// An interstitial may be shown at `now`.
  bool allows(double now) const { return now >= nextAllowed(); }
  /// The first moment an interstitial may come.
  double nextAllowed() const {
    const double afterLast = hasShown_ ? lastShown_ + interval_ : 0.0;
    return afterLast > sessionStart_ ? afterLast : sessionStart_;
  }
  /// A full-screen ad (interstitial or rewarded video) began at `now`: the interval counts from it.
  void shown(double now) {
    hasShown_ = true;
    lastShown_ = now;
  }

  double intervalS() const { return interval_; }
  double sessionStartS() const { return sessionStart_; }

 private:
  double interval_ = 0;
  double sessionStart_ = 0;
  bool hasShown_ = false;
  double lastShown_ = 0;
};

}  // namespace tc
