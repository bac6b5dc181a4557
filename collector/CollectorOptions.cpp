/*
 * Turns the command line into a CollectorOptions, or into an exit status with no options. CLI11
 * fills the plain fields directly, while the two listen addresses are taken as text and split by
 * parseListenAddress after CLI11 has accepted everything else. A mistake in an address is
 * therefore reported only once the rest of the line is valid.
 */
#include "collector/CollectorOptions.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace tc::collector {

bool parseListenAddress(const std::string& text, std::string& host, int& port, std::string& why) {
  // Splits at the last colon, because an IPv6 host holds colons itself: "[::1]:8787" gives "[::1]"
  // and "8787".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    why = "expected HOST:PORT, got \"" + text + "\"";
    return false;
  }
  std::string h = text.substr(0, colon);
  const std::string p = text.substr(colon + 1);
  // The brackets go before the host is checked, so one matching pair is accepted, any left over is
  // refused, and "[]:80" fails as an empty host.
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty() || h.find_first_of("[] /") != std::string::npos) {
    why = "\"" + text + "\" has no valid host";
    return false;
  }
  // The length and digit tests must come before std::stoi, which throws on text that is not a
  // number or does not fit an int. What reaches it is at most 99999, and the range test then
  // refuses 65536 and above.
  if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(p) > 65535) {
    why = "\"" + text + "\" has no valid port (0 to 65535)";
    return false;
  }
  // Written only after every check, so a refused address leaves the caller's host and port as they
  // were.
  host = h;
  port = std::stoi(p);
  return true;
}

std::optional<CollectorOptions> parseCollectorOptions(int argc, char** argv, int& exitStatus) {
  CollectorOptions o;
  // The default is put back into text so that an absent --listen takes the same path through
  // parseListenAddress as a given one.
  std::string listen = o.host + ":" + std::to_string(o.port);
  CLI::App app{"Receives the game's signed analytics batches and stores each event once."};
  app.add_option("--listen", listen,
                 "HOST:PORT to listen on (default 127.0.0.1:8787, loopback; port 0: any)");
  app.add_option("--db", o.db, "SQLite file (created when missing) or postgresql:// address")->required();
  app.add_option("--keys", o.keysFile, "JSON file of {\"game key\": \"secret\", ...}")->required();
  app.add_option("--dashboard-token", o.dashboardToken,
                 "token the dashboard asks for (no token: no dashboard)");
  std::string dashboardListen = o.dashboardHost + ":" + std::to_string(o.dashboardPort);
  app.add_option("--dashboard-listen", dashboardListen,
                 "HOST:PORT of the dashboard (default 127.0.0.1:8788, loopback; port 0: any)");
  app.add_option("--max-in-flight", o.maxInFlight,
                 "uploads handled at once; more are answered 429 (default 16)")
      ->check(CLI::Range(1, 1024));
  app.add_option("--keep-days", o.keepDays,
                 "delete raw events received more than N days ago, in small batches while serving "
                 "(default: keep all; the dashboard's rollups are kept)")
      ->check(CLI::Range(1, 100000));
  app.set_version_flag("--version", std::string("throttle-collector ") + TC_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, the version or the error, and returns 0 for the first two. CLI11's
    // various error codes all become kExitUsage.
    exitStatus = app.exit(e) == 0 ? kExitOk : kExitUsage;
    return std::nullopt;
  }
  std::string why;
  if (!parseListenAddress(listen, o.host, o.port, why)) {
    std::cerr << "--listen: " << why << "\n";
    exitStatus = kExitUsage;
    return std::nullopt;
  }
  if (!parseListenAddress(dashboardListen, o.dashboardHost, o.dashboardPort, why)) {
    std::cerr << "--dashboard-listen: " << why << "\n";
    exitStatus = kExitUsage;
    return std::nullopt;
  }
  exitStatus = kExitOk;
  return o;
}

}  // namespace tc::collector
