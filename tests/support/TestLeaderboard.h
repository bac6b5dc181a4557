#pragma once
// A leaderboard server on 127.0.0.1 for the game's tests, on the wire format alone: it checks each
// run's signature and body, "verifies" a run by trusting its claimed time (the real server rides it
// again), ranks it, and serves boards, records and a ghost. Every request is counted.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wire/LeaderboardWire.h"
#include "support/HttpTestServer.h"

namespace tc::test {

class TestLeaderboard {
 public:
  TestLeaderboard(std::string gameKey, std::string secretKey);
  ~TestLeaderboard();

  std::string url() const { return server_->url(); }
  int requests() const;
  /// Runs taken in (each id once), in arrival order.
  std::vector<sdk::wire::board::Submission> runs() const;
  /// The ghost track served for every level and bike that has a verified run.
  void setGhostTrack(std::string bytes);
  /// Puts a verified run of someone else on the board.
  void addEntry(const std::string& name, int level, int bike, std::uint32_t clockSteps);
  /// Answers every request with this status from now on (0: answer normally).
  void failWith(int status);

 private:
  HttpTestServer::Response handle(const HttpTestServer::Request& r);
  std::vector<sdk::wire::board::Entry> ranked(int level, int bike) const;

  std::string gameKey_, secretKey_;
  mutable std::mutex m_;
  int requests_ = 0, failWith_ = 0;
  std::string ghost_;
  std::vector<sdk::wire::board::Submission> runs_;
  std::vector<sdk::wire::board::Entry> entries_;  ///< unranked; rank given on reading
  std::map<std::string, std::string> installOf_;  ///< run id -> install id
  std::unique_ptr<HttpTestServer> server_;        // last: its handler uses the members above
};

}  // namespace tc::test
