#pragma once

#include <optional>
#include <string>

namespace tc::collector {

/// The command line of throttle-collector.
struct CollectorOptions {
  std::string host = "127.0.0.1";  ///< loopback unless told otherwise
  int port = 8787;                 ///< 0: any free port (the one taken is printed)
  std::string db;                  ///< a SQLite file path, or a postgresql:// address
  std::string keysFile;
  std::string dashboardToken;               ///< empty: the dashboard is not served
  std::string dashboardHost = "127.0.0.1";  ///< the dashboard's own listener: loopback unless told otherwise
  int dashboardPort = 8788;
  int maxInFlight = 16;
  int keepDays = 0;  ///< 0: raw events are kept for ever
};

/// Exit statuses of throttle-collector.
enum CollectorExit : int {
  kExitOk = 0,
  kExitUsage = 2,   ///< bad command line
  kExitKeys = 3,    ///< the keys file cannot be used
  kExitStore = 4,   ///< the database cannot be opened or migrated
  kExitListen = 5,  ///< the address cannot be listened on
};

/// Parses HOST:PORT ("127.0.0.1:8787", "[::1]:8787", "localhost:0"); false with `why` set when
/// it is not one.
bool parseListenAddress(const std::string& text, std::string& host, int& port, std::string& why);

/// Parses argv. Returns the options, or nothing after printing help (`exitStatus` 0) or a message
/// naming what is wrong (`exitStatus` kExitUsage).
std::optional<CollectorOptions> parseCollectorOptions(int argc, char** argv, int& exitStatus);

}  // namespace tc::collector
