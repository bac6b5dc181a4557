#pragma once

#include <string>

namespace tc::sdk {

/// How a shown rewarded ad ends when it is watched to the end.
enum class RewardOutcome {
  Earned,   ///< the reward is granted (second network: completed)
  Skipped,  ///< no reward (second network: skipped)
  None,     ///< no reward (second network: completion state unknown)
};

/// How a stand-in ad network behaves. Settings apply to operations issued after they change.
struct AdNetworkBehaviour {
  double fill = 1.0;    ///< share of loads that succeed, 0..1
  double init_s = 0.5;  ///< seconds of loop time until start-up reports
  double load_s = 1.0;  ///< seconds of loop time until a load reports
  bool init_fails = false;
  double show_s = 2.0;  ///< seconds a full-screen ad stays up before closing itself (auto-close on)
  RewardOutcome reward = RewardOutcome::Earned;
  // Faults of real networks, for tests of the game's side.
  double late_s = 0;        ///< extra seconds before every callback
  bool twice = false;       ///< the reward and end-of-show callbacks come again, right after
  bool odd_thread = false;  ///< callbacks come on a new thread each, not the network's own

  /// Sets one key from its text form: fill=0..1, init_s/load_s/show_s/late_s=seconds >= 0,
  /// init_fails/twice/odd_thread=0|1|true|false, reward=earned|skipped|none. Throws std::invalid_argument
  /// naming the key (and the value) when either is bad.
  void configure(const std::string& key, const std::string& value);
};

}  // namespace tc::sdk
