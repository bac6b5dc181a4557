#pragma once
// The leaderboard server as a child process, fed with real time-trial replays the game's
// autopilot rides.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/wire/LeaderboardWire.h"
#include "tests/collector/CollectorProcess.h"

namespace tc::collector::test {

namespace board = sdk::wire::board;

/// build/<preset>/app/throttle, or $TC_THROTTLE; and the game's content folder.
std::string gamePath();
std::string contentPath();

/// The bytes of a level-1 time trial the autopilot rides from the mode selection in `dataDir`
/// on `contentDir`; empty with `why` when the game failed.
std::string recordTrial(const std::filesystem::path& dataDir, const std::string& contentDir,
                        std::string& why);
/// The time-trial clock a replay file records, and a copy of it with another one (resealed, so
/// only riding it again can tell).
std::uint32_t replayClock(const std::string& replay);
std::string withClock(const std::string& replay, std::uint32_t clock);

/// A submission of `replay` claiming the clock it records.
board::Submission trialRun(const std::string& replay, const std::string& id, const std::string& install);

struct Answer {
  int status = -1;
  std::string body;
  std::string retryAfter;  ///< the Retry-After header, when there was one
};

/// throttle-leaderboard on a free port with the test keys, the game as the verifier of version
/// "test-1", the game's content, and `more` arguments.
class LeaderboardProcess {
 public:
  LeaderboardProcess(const std::filesystem::path& dir, const std::string& db, const std::string& name,
                     std::vector<std::string> more = {});
  int port() const { return port_; }
  CollectorProcess& process() { return *process_; }

  Answer submit(const board::Submission& s) const;
  /// POST this body, signed.
  Answer post(const std::string& body) const;
  Answer get(const std::string& path) const;
  board::RunStatus status(const std::string& id) const;
  /// Waits until every run is verified or rejected; false at the timeout.
  bool waitSettled(const std::vector<std::string>& ids, std::chrono::seconds timeout) const;

 private:
  std::unique_ptr<CollectorProcess> process_;
  int port_ = 0;
};

}  // namespace tc::collector::test
