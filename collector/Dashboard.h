#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "collector/EventStore.h"

namespace httplib {
class Server;
}

namespace tc::collector {

/// The publisher's dashboard: one page at "/" with a chart for each of DashboardQueries::charts(),
/// and the data behind each: /api/NAME as JSON, /api/NAME.csv as CSV; /api/filters lists the games
/// and versions to choose from. Every endpoint takes `game`, `version`, `from` and `to`
/// (YYYY-MM-DD, both days included); a bad date is 400 naming it. The page and the endpoints answer only a
/// request that carries the token, as `Authorization: Bearer TOKEN` (what the page's own script
/// sends) or as `?token=TOKEN` (the address a person opens; the page then drops it from the
/// address bar); anything else is 401. The token is compared in constant time and never logged.
/// The page's script and the chart library are static files without data, served to anyone, so
/// that the browser can load them with a plain script tag.
class Dashboard {
 public:
  struct Request {
    std::string path;
    std::string authorization;  ///< the Authorization header, empty when absent
    std::string token;          ///< the `token` query parameter, empty when absent
    std::string game;           ///< the `game` query parameter, empty for every game
    std::string version;        ///< the `version` query parameter, empty for every version
    std::string from, to;       ///< the `from` and `to` query parameters (YYYY-MM-DD), empty for no limit
  };
  struct Answer {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };

  /// `chartLibrary`: the chart library's script, served as /chart.js; empty when not installed
  /// (the page then says so instead of drawing).
  Dashboard(EventStore& store, std::string token, std::string chartLibrary);

  /// Answers a GET. A store failure is 503 with its message.
  Answer get(const Request& request) const;

  /// Routes every dashboard path of `server` to get().
  void mount(httplib::Server& server) const;

  /// The chart library installed by the system's package (libjs-chart.js), or empty.
  static std::filesystem::path findChartLibrary();

 private:
  bool authorised(const Request& request) const;

  EventStore& store_;
  std::string token_;
  std::string chartLibrary_;
};

}  // namespace tc::collector
