#pragma once

#include <string>
#include <vector>

#include "platform/sdk/AdTypes.h"

namespace tc::sdk::test {

/// The headless frame loop as the engine runs it: loop time = frames x dt, one tick a frame.
struct LoopClock {
  int frame = 0;
  double dt = 1.0 / 60;
  double now() const { return frame * dt; }

  /// Ticks `net` frame by frame until `seconds` more of loop time have passed.
  template <class Net>
  void advance(Net& net, double seconds) {
    const int frames = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < frames; ++i) {
      ++frame;
      net.tick(now());
    }
  }
};

/// What the observer heard, one "event format unit" string each (format and unit may be empty).
struct EventLog {
  std::vector<std::string> events;
  /// "event detail" for each event that carries a detail (why a load failed).
  std::vector<std::string> details;
  AdObserver observer() {
    return [this](int, const std::string& event, const std::string& format, const std::string& unit,
                  const std::string& detail) {
      events.push_back(event + " " + format + " " + unit);
      if (!detail.empty()) details.push_back(event + " " + detail);
    };
  }
};

}  // namespace tc::sdk::test
