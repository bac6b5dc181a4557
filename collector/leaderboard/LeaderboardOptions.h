#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tc::collector::leaderboard {

/// The command line of throttle-leaderboard.
struct LeaderboardOptions {
  std::string host = "127.0.0.1";
  int port = 8789;
  std::string db;
  std::string keysFile;
  std::vector<std::string> content;    ///< content folders whose runs are taken
  std::vector<std::string> verifiers;  ///< VERSION=PATH: the game build that verifies that version's runs
  int workers = 2;
  int verifySeconds = 60;
  int verifyMemoryMb = 1024;
  int leaseSeconds = 0;  ///< 0: verifySeconds + 30
  std::string workDir = "/tmp";
  std::string name;  ///< this server in the job claims; default host name and process id
  int runsPerInstall = 10;
  int requestsPerAddress = 120;
};

/// Parses argv: the options, or nothing after help (`exitStatus` 0) or a message (2).
std::optional<LeaderboardOptions> parseLeaderboardOptions(int argc, char** argv, int& exitStatus);

}  // namespace tc::collector::leaderboard
