/*
 * Serves a page of charts and the JSON or CSV figures behind it. mount copies the parts it needs
 * of each HTTP request into a plain Request, get turns that into an Answer, and mount writes the
 * Answer back, so routing and access checks all sit in get. Scripts and style are answered before
 * the token check, the page and everything under /api/ after it. The figures come from
 * DashboardQueries, which reads the shared EventStore.
 */
#include "collector/Dashboard.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <tuple>

#include "collector/DashboardAssets.h"
#include "collector/DashboardQueries.h"

namespace tc::collector {
namespace {

using Digest = std::array<unsigned char, 32>;

// A SHA-256 digest is 32 bytes, exactly the size of Digest, so the length written to n is not
// needed.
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

// no-store keeps the figures out of browser and proxy caches: they were given to a token holder,
// and they change as events arrive.
Dashboard::Answer json(const nlohmann::json& j) {
  return {200, "application/json", j.dump(), {{"Cache-Control", "no-store"}}};
}

// These files are the same for everyone, so they may be cached. After an upgrade a browser can go
// on using its old copy for up to an hour.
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

// Returns the first candidate that exists, or an empty path. The error_code overload makes an
// unreadable directory count as absent instead of throwing. The constructor takes the library's
// text, not this path, so a caller has to read the file in between.
std::filesystem::path Dashboard::findChartLibrary() {
  for (const char* p :
       {"/usr/share/javascript/chart.js/chart.min.js", "/usr/share/javascript/chart.js/chart.js",
        "/usr/share/javascript/chart.js/Chart.min.js"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

bool Dashboard::authorised(const Request& request) const {
  // With no token configured everyone is refused, whatever they send.
  if (token_.empty()) return false;
  constexpr std::string_view kBearer = "Bearer ";
  // The header wins over the query parameter: a wrong bearer token is refused without trying
  // request.token. A bare "Bearer " is not longer than the prefix, so it falls through to the
  // parameter.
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
  if (!page && !api) return {404, "text/plain", "no such page", {}};
  // Checked before the endpoint's name is looked at, so without the token an unknown name under
  // /api/ answers 401 just as a real one does.
  if (!authorised(request)) {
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

  DashboardFilter filter;
  filter.gameKey = request.game;
  filter.version = request.version;
  // Each tuple pairs a request text with the address of the filter field it sets, so writing
  // through day changes filter itself. An empty text leaves that bound at the filter's default.
  for (auto [text, day, name] :
       {std::tuple{&request.from, &filter.fromDay, "from"}, std::tuple{&request.to, &filter.toDay, "to"}}) {
    if (text->empty()) continue;
    const auto parsed = DashboardQueries::parseDay(*text);
    if (!parsed)
      return {400,
              "application/json",
              nlohmann::json{{"error", std::string(name) + " must be a date YYYY-MM-DD"}}.dump(),
              {}};
    *day = *parsed;
  }
  // 5 is the length of "/api/": "/api/filters" leaves "filters", and a trailing ".csv" is cut off
  // next to leave the chart's name.
  std::string name = request.path.substr(5);
  const bool asCsv = name.ends_with(".csv");
  if (asCsv) name.resize(name.size() - 4);
  try {
    // The choices exist only as JSON, so "filters.csv" goes on to the chart list and is looked up
    // there like any other name.
    if (name == "filters" && !asCsv) return json(DashboardQueries::choices(store_, filter));
    const auto& charts = DashboardQueries::charts();
    // Only a listed name gets past this point, which matters because the name goes into the query
    // call and, for CSV, into the Content-Disposition header.
    if (std::find(charts.begin(), charts.end(), name) == charts.end())
      return {404, "application/json", R"({"error":"no such endpoint"})", {}};
    const auto rows = DashboardQueries::chart(store_, name, filter);
    if (!asCsv) return {200, "application/json", rows.dump(), {{"Cache-Control", "no-store"}}};
    return {200,
            "text/csv",
            DashboardQueries::csv(rows),
            {{"Cache-Control", "no-store"},
             {"Content-Disposition", "attachment; filename=\"" + name + ".csv\""}}};
  } catch (const StoreError& e) {
    return {503, "application/json", nlohmann::json{{"error", e.what()}}.dump(), {{"Retry-After", "5"}}};
  }
}

void Dashboard::mount(httplib::Server& server) const {
  // The handler keeps a pointer to this Dashboard, so the Dashboard must outlive the server's use
  // of these routes.
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    Request r;
    r.path = req.path;
    r.authorization = req.get_header_value("Authorization");
    // httplib gives an empty string for a missing parameter, which get reads as not given.
    r.token = req.get_param_value("token");
    r.game = req.get_param_value("game");
    r.version = req.get_param_value("version");
    r.from = req.get_param_value("from");
    r.to = req.get_param_value("to");
    const Answer a = get(r);
    res.status = a.status;
    for (const auto& [name, value] : a.headers) res.set_header(name, value);
    // Only text types get a charset, as JSON is UTF-8 by its own standard.
    res.set_content(a.body, a.contentType + (a.contentType.starts_with("text/") ? "; charset=utf-8" : ""));
  };
  // A path that get answers must also match an entry here, or it never reaches get. The last entry
  // is a regular expression that passes on everything under /api/, so a new chart needs no new
  // route.
  for (const char* path : {"/", "/chart.js", "/dashboard.js", "/dashboard.css", R"(/api/.*)"}) {
    server.Get(path, handler);
  }
}

}  // namespace tc::collector
