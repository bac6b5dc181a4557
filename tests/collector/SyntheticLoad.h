#pragma once
// Generated analytics of a live game, for the benchmark and the dashboard's browser test: a
// number of installations first seen over some days, each coming back less and less (the usual
// retention curve), playing sessions of levels with completions, failures and their reasons,
// interstitial, rewarded and banner ads with fills and no fills, a few errors, two versions (the
// second from the middle of the span), every event of a session in one upload batch of at most 50.
#include <cstdint>
#include <functional>

#include "collector/EventStore.h"

namespace tc::collector::test {

struct SyntheticLoad {
  int installs = 50000;
  int days = 60;
  std::int64_t events = 1'000'000;  ///< about this many in all
  std::int64_t firstDay = 20758;    ///< 2026-11-01, days since 1970
  std::uint64_t seed = 1;
  std::string gameKey = "bench-game";
};

/// Hands every batch to `sink`, in the order of the installs; returns the events made.
std::int64_t generateLoad(const SyntheticLoad& load, const std::function<void(StoredBatch&&)>& sink);

}  // namespace tc::collector::test
