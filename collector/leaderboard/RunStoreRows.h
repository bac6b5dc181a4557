#pragma once

#include <string>

#include "platform/wire/LeaderboardWire.h"

namespace tc::collector::leaderboard {

/// A stored state name back to the state (an unknown one reads as queued).
inline sdk::wire::board::RunState stateFromName(const std::string& name) {
  using sdk::wire::board::RunState;
  for (RunState s : {RunState::Queued, RunState::Verifying, RunState::Verified, RunState::Rejected})
    if (name == sdk::wire::board::runStateName(s)) return s;
  return RunState::Queued;
}

}  // namespace tc::collector::leaderboard
