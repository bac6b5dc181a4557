/*
 * Serves the dashboard's page, its static files and the JSON figures read from the event store.
 * mount() reduces each HTTP request to a Request, get() turns that into an Answer without touching
 * the HTTP library, and mount() copies the Answer back. Within get() the order is the access rule:
 * static files first, then unknown paths, then the token check, and only after it the page and the
 * store queries.
 */
#include "collector/Dashboard.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "collector/DashboardAssets.h"
#include "collector/NaturalOrder.h"

namespace tc::collector {
namespace {

using Digest = std::array<unsigned char, 32>;

Digest sha256(const std::string& s) {
  Digest d{};
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), d.data(), &n, EVP_sha256(), nullptr);
  return d;
}

/// Equal strings, in time independent of where they differ and of the given string's length:
/// the digests are compared, never the texts.
bool sameSecret(const std::string& given, const std::string& expected) {
  const Digest a = sha256(given), b = sha256(expected);
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Figures must be fetched afresh on each load and not be kept by a cache, hence no-store.
Dashboard::Answer json(const nlohmann::json& j) {
  return {200, "application/json", j.dump(), {{"Cache-Control", "no-store"}}};
}

// For the files that are the same for everyone; browsers may reuse them for an hour (3600
// seconds).
Dashboard::Answer staticFile(std::string body, const char* type) {
  return {200, type, std::move(body), {{"Cache-Control", "max-age=3600"}}};
}

constexpr char kUnauthorisedPage[] =
    "<!doctype html><meta charset=utf-8><title>Dashboard: token needed</title>"
    "<p>This dashboard needs the token given to the collector with --dashboard-token: open "
    "<code>/?token=TOKEN</code>.</p>";

}  // namespace

Dashboard::Dashboard(EventStore& store, std::string token, std::string chartLibrary)
    : store_(store), token_(std::move(token)), chartLibrary_(std::move(chartLibrary)) {}

// The first candidate that is a regular file wins. It returns a path, whereas the constructor
// takes the script's text, so the caller has to read the file in between.
std::filesystem::path Dashboard::findChartLibrary() {
  for (const char* p :
       {"/usr/share/javascript/chart.js/chart.min.js", "/usr/share/javascript/chart.js/chart.js",
        "/usr/share/javascript/chart.js/Chart.min.js"}) {
    // The error_code overload makes a missing or unreadable directory count as "not found" instead
    // of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

bool Dashboard::authorised(const Request& request) const {
  // An empty configured token refuses everyone; otherwise a dashboard without a token would be
  // open.
  if (token_.empty()) return false;
  constexpr std::string_view kBearer = "Bearer ";
  // A Bearer header with something after the prefix decides alone: if its token is wrong, the
  // query parameter is not tried. Another scheme, or "Bearer " with nothing behind it, falls
  // through to the query parameter.
  if (request.authorization.size() > kBearer.size() && request.authorization.starts_with(kBearer)) {
    return sameSecret(request.authorization.substr(kBearer.size()), token_);
  }
  return !request.token.empty() && sameSecret(request.token, token_);
}

Dashboard::Answer Dashboard::get(const Request& request) const {
  if (request.path == "/chart.js") {
    if (chartLibrary_.empty())
      return {404, "text/plain", "the chart library (libjs-chart.js) is not installed", {}};
    return staticFile(chartLibrary_, "text/javascript");
  }
  if (request.path == "/dashboard.js") return staticFile(dashboard_assets::kScript, "text/javascript");
  if (request.path == "/dashboard.css") return staticFile(dashboard_assets::kStyle, "text/css");

  const bool page = request.path == "/";
  const bool api = request.path.starts_with("/api/");
  // Paths outside the page and /api/ get 404 with or without a token. An unknown path under /api/
  // gets 401 first, and 404 only once the token is right.
  if (!page && !api) return {404, "text/plain", "no such page", {}};
  if (!authorised(request)) {
    // A person opening the page gets HTML explaining how to pass the token, while a script calling
    // an endpoint gets a JSON error it can parse.
    Answer a{401,
             page ? "text/html" : "application/json",
             page ? kUnauthorisedPage : R"({"error":"this endpoint needs the dashboard token"})",
             {{"WWW-Authenticate", "Bearer"}}};
    return a;
  }
  if (page) {
    Answer a{200, "text/html", dashboard_assets::kPage, {}};
    // The page holds no data; its script fetches it. No inline script runs, nothing leaves this
    // server, and the token in the address never travels on as a referrer.
    a.headers = {
        {"Cache-Control", "no-store"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'"}};
    return a;
  }

  const Scope scope{request.game};
  try {
    if (request.path == "/api/funnel") {
      // Created as an array explicitly: a default json value is null, so without any rows the
      // script would receive null instead of []. The other endpoints and the reasons below do the
      // same.
      nlohmann::json out = nlohmann::json::array();
      for (const auto& l : store_.funnel(scope)) {
        nlohmann::json reasons = nlohmann::json::array();
        for (const auto& [reason, count] : l.failureReasons)
          reasons.push_back({{"reason", reason}, {"count", count}});
        out.push_back({{"level", l.level},
                       {"starts", l.starts},
                       {"completions", l.completions},
                       {"failures", l.failures},
                       {"failure_reasons", reasons}});
      }
      return json(out);
    }
    if (request.path == "/api/design") {
      nlohmann::json out = nlohmann::json::array();
      // Copied into a local vector because the order is made here, not taken from the store.
      std::vector<DesignCount> design = store_.designEvents(scope);
      // Most frequent first; ids of equal count in number-aware order, so that a level's events
      // read 1, 2, ... 10 rather than 1, 10, 2.
      std::sort(design.begin(), design.end(), [](const DesignCount& a, const DesignCount& b) {
        // Higher counts go first; only a tie reaches the id comparison. Equal elements must
        // compare false both ways, as std::sort requires.
        if (a.count != b.count) return a.count > b.count;
        return naturalLess(a.eventId, b.eventId);
      });
      for (const auto& d : design) out.push_back({{"id", d.eventId}, {"count", d.count}});
      return json(out);
    }
    if (request.path == "/api/ads") {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& a : store_.adEvents(scope)) {
        out.push_back({{"network", a.network},
                       {"format", a.format},
                       {"requests", a.requests},
                       {"shows", a.shows},
                       {"rewards", a.rewards}});
      }
      return json(out);
    }
    if (request.path == "/api/sessions") {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& s : store_.sessionsPerDay(scope))
        out.push_back({{"day", s.day}, {"sessions", s.sessions}});
      return json(out);
    }
  } catch (const StoreError& e) {
    // One handler covers the queries of all four endpoints. Each builds its whole array before
    // answering, so a failure midway never sends partial figures.
    return {503, "application/json", nlohmann::json{{"error", e.what()}}.dump(), {{"Retry-After", "5"}}};
  }
  // Reached by an authorised request whose /api/ path matches none of the endpoints above.
  return {404, "application/json", R"({"error":"no such endpoint"})", {}};
}

void Dashboard::mount(httplib::Server& server) const {
  // The routes keep this pointer, so the Dashboard must stay at its address for as long as the
  // server can call them.
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    Request r;
    r.path = req.path;
    // An absent header or parameter is read as an empty string, which is what Request's fields
    // mean by absent.
    r.authorization = req.get_header_value("Authorization");
    r.token = req.get_param_value("token");
    r.game = req.get_param_value("game");
    const Answer a = get(r);
    res.status = a.status;
    for (const auto& [name, value] : a.headers) res.set_header(name, value);
    // Text types gain a charset, so "text/html" is sent as "text/html; charset=utf-8";
    // "application/json" goes out unchanged.
    res.set_content(a.body, a.contentType + (a.contentType.starts_with("text/") ? "; charset=utf-8" : ""));
  };
  // The last entry is a pattern, so unknown endpoints also reach get() and receive its 401 or JSON
  // 404. A new static path needs an entry here as well as a branch in get().
  for (const char* path : {"/", "/chart.js", "/dashboard.js", "/dashboard.css", R"(/api/.*)"}) {
    server.Get(path, handler);
  }
}

}  // namespace tc::collector
