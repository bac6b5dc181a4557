/*
 * Turns the command line into LeaderboardOptions or an exit status. CLI11 checks each option by
 * itself, and the code after the parse checks what it cannot: the listen address, the VERSION=PATH
 * form, the memory gap and the lease against the verification time. The first problem found is
 * printed and ends the parse with status 2.
 */
#include "collector/leaderboard/LeaderboardOptions.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "collector/CollectorOptions.h"

namespace tc::collector::leaderboard {

// `exitStatus` is written only when nothing is returned, so the caller should read it only then.
std::optional<LeaderboardOptions> parseLeaderboardOptions(int argc, char** argv, int& exitStatus) {
  LeaderboardOptions o;
  CLI::App app{"throttle-leaderboard: time-trial runs verified by riding them again, ranked and served."};
  // Kept as text until after the parse, then split into o.host and o.port.
  std::string listen = "127.0.0.1:8789";
  app.add_option("--db", o.db, "SQLite file, or postgresql:// address")->required();
  app.add_option("--keys", o.keysFile, "Keys file: {\"game key\": \"secret\", ...}")->required();
  app.add_option("--listen", listen, "HOST:PORT to listen on (port 0: any free one)");
  app.add_option("--content", o.content, "A content folder whose runs are taken (repeatable)")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("--verifier", o.verifiers,
                 "VERSION=PATH: the game build verifying that version's runs (repeatable)")
      ->required();
  app.add_option("--workers", o.workers, "Verifications at once")->check(CLI::Range(1, 256));
  app.add_option("--verify-seconds", o.verifySeconds, "Wall time a verification may take")
      ->check(CLI::Range(1, 3600));
  app.add_option("--verify-memory-mb", o.verifyMemoryMb,
                 "Address space a verification may take, MiB (0: no limit, for sanitizer builds)")
      ->check(CLI::Range(0, 1 << 20));
  app.add_option("--lease-seconds", o.leaseSeconds,
                 "How long a claimed job is held (default verify time + 30)")
      ->check(CLI::Range(1, 86400));
  app.add_option("--work-dir", o.workDir, "Where the verifications' temporary folders go")
      ->check(CLI::ExistingDirectory);
  app.add_option("--name", o.name, "This server's name in job claims");
  app.add_option("--runs-per-install", o.runsPerInstall, "Submissions per install a minute (0: no limit)")
      ->check(CLI::Range(0, 1000000));
  app.add_option("--requests-per-address", o.requestsPerAddress,
                 "Requests per address a minute (0: no limit)")
      ->check(CLI::Range(0, 1000000));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit() prints the help or the error. Help gives 0; CLI11's various error codes all become 2.
    exitStatus = app.exit(e) == 0 ? 0 : 2;
    return std::nullopt;
  }
  std::string why;
  if (!parseListenAddress(listen, o.host, o.port, why)) {
    std::cerr << "--listen: " << why << "\n";
    exitStatus = 2;
    return std::nullopt;
  }
  for (const std::string& v : o.verifiers) {
    const auto eq = v.find('=');
    // The first '=' separates the two parts and neither may be empty: "=path", "1.2" and "1.2="
    // are refused, while "1.2=/a=b" passes.
    if (eq == 0 || eq == std::string::npos || eq + 1 == v.size()) {
      std::cerr << "--verifier: expected VERSION=PATH, got \"" << v << "\"\n";
      exitStatus = 2;
      return std::nullopt;
    }
  }
  // The option's range has to admit 0 as "no limit", so 1 to 63 get through it and are refused
  // here.
  if (o.verifyMemoryMb > 0 && o.verifyMemoryMb < 64) {
    std::cerr << "--verify-memory-mb: 0 (no limit) or at least 64\n";
    exitStatus = 2;
    return std::nullopt;
  }
  // The option's range starts at 1, so 0 can only mean it was not given. The default verification
  // time of 60 makes a lease of 90.
  if (o.leaseSeconds == 0) o.leaseSeconds = o.verifySeconds + 30;
  // A lease that ended no later than the verification could run out while the job is still being
  // worked on. Equal values, such as 60 and 60, are refused too.
  if (o.leaseSeconds <= o.verifySeconds) {
    std::cerr << "--lease-seconds must be longer than --verify-seconds\n";
    exitStatus = 2;
    return std::nullopt;
  }
  return o;
}

}  // namespace tc::collector::leaderboard
