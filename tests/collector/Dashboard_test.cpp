// The dashboard over HTTP: who gets an answer, and the JSON behind the charts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "collector/DashboardServer.h"
#include "collector/NaturalOrder.h"
#include "collector/SqliteEventStore.h"
#include "tests/collector/CollectorTestSupport.h"

namespace tc::collector {
namespace {

constexpr char kToken[] = "dash-token-7f3a";

/// A dashboard served on a free loopback port for one test.
class ServedDashboard {
 public:
  ServedDashboard(EventStore& store, std::string token, std::string chartLibrary = "/* chart library */")
      : server_(store, std::move(token), std::move(chartLibrary)) {
    // Port 0 lets the system choose a free port, and bind returns the one chosen. Binding happens
    // here and not in the thread, so the port is known before the first get.
    port_ = server_.bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_.run(); });
  }
  // The server has to be told to stop before the join, or the join would wait for a run that does
  // not end. Without the join, destroying a running std::thread would terminate the process.
  ~ServedDashboard() {
    server_.stop();
    thread_.join();
  }
  // Each call uses a new client, so no connection or header carries over between requests. An
  // empty bearer sends no Authorization header at all, which is not the same as sending an empty
  // one.
  httplib::Result get(const std::string& path, const std::string& bearer = "") {
    httplib::Client c("127.0.0.1", port_);
    httplib::Headers h;
    if (!bearer.empty()) h.emplace("Authorization", "Bearer " + bearer);
    return c.Get(path, h);
  }

 private:
  DashboardServer server_;
  int port_ = 0;
  std::thread thread_;
};

/// A store whose every read fails, as a database that went away.
class BrokenStore : public EventStore {
 public:
  std::vector<std::string> store(const StoredBatch&) override { throw StoreError("gone"); }
  std::int64_t eventCount(const Scope&) override { throw StoreError("gone"); }
  // The one failure with its own text, so the 503 test can tell that the message of the store
  // reaches the answer.
  std::vector<LevelFunnel> funnel(const Scope&) override { throw StoreError("the database went away"); }
  std::vector<DesignCount> designEvents(const Scope&) override { throw StoreError("gone"); }
  std::vector<AdCounts> adEvents(const Scope&) override { throw StoreError("gone"); }
  std::vector<SessionsOnDay> sessionsPerDay(const Scope&) override { throw StoreError("gone"); }
};

class DashboardTest : public testing::Test {
 protected:
  // Declared before the store, whose file lies in it: the store closes first and the folder goes
  // afterwards.
  test::ScratchDir dir;
  SqliteEventStore store{dir.path() / "events.db"};
};

// The table tries the token both as a bearer header and as a query parameter, with wrong,
// shortened and lengthened values. The unknown paths are asked with the right token, so their 404
// comes from the path and not from a refusal.
TEST_F(DashboardTest, OnlyTheTokenOpensThePageAndItsEndpoints) {
  ServedDashboard d(store, kToken);
  struct Case {
    std::string path, bearer;
    int status;
  };
  const std::vector<Case> cases = {
      {"/", "", 401},
      {"/", "wrong", 401},
      {"/", kToken, 200},
      {std::string("/?token=") + kToken, "", 200},
      {"/?token=wrong", "", 401},
      {"/?token=dash-token", "", 401},  // a prefix of the token
      {std::string("/?token=") + kToken + "x", "", 401},
      {"/api/funnel", "", 401},
      {"/api/design", "nope", 401},
      {"/api/ads?token=nope", "", 401},
      {"/api/sessions", kToken, 200},
      {std::string("/api/funnel?token=") + kToken, "", 200},
      {"/api/nothing", kToken, 404},
      {"/nothing", kToken, 404},
      // Static files without data: loaded by plain script tags.
      {"/chart.js", "", 200},
      {"/dashboard.js", "", 200},
  };
  for (const auto& c : cases) {
    const auto res = d.get(c.path, c.bearer);
    // A null result means no HTTP answer came at all; the assertion stops the test before the
    // pointer is used.
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path << " with bearer \"" << c.bearer << "\"";
    if (c.status == 401) {
      EXPECT_EQ(res->get_header_value("WWW-Authenticate"), "Bearer") << c.path;
      // A refusal must not carry the page along: the canvas elements of the charts would give it
      // away.
      EXPECT_EQ(res->body.find("<canvas"), std::string::npos) << c.path;
    }
  }
}

// With an empty configured token, a plain comparison would accept "/?token=", since both sides are
// empty. An empty token has to mean that nobody gets in, even though the request and the setting
// match.
TEST_F(DashboardTest, NoTokenConfiguredOpensNothing) {
  ServedDashboard d(store, "");
  for (const char* path : {"/", "/?token=", "/api/funnel"}) {
    const auto res = d.get(path, "");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401) << path;
  }
}

TEST_F(DashboardTest, ThePageLoadsNothingFromElsewhere) {
  ServedDashboard d(store, kToken);
  const auto res = d.get("/", kToken);
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("<script src=\"/chart.js\">"), std::string::npos);
  // Searches the whole body, so even a comment or a plain link with "http" in the page fails this
  // test.
  EXPECT_EQ(res->body.find("http"), std::string::npos) << "an address outside the collector";
  EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer");
}

// Level 4 gets a start and a failure, level 5 only a start, which also shows that missing kinds
// come out as 0 and an empty reason list rather than being left out.
TEST_F(DashboardTest, EndpointsAnswerTheStoresFiguresPerGame) {
  StoredBatch batch{test::kGameKey, 1798070400, {}};
  for (const auto& [id, status, level] :
       {std::tuple{"p1", "start", 4}, {"p2", "fail", 4}, {"p3", "start", 5}}) {
    StoredEvent e;
    e.id = id;
    e.sessionId = "s";
    e.category = "progression";
    e.clientTs = 1798070400;
    e.status = status;
    e.score = level;
    e.json = std::string(status) == "fail" ? R"({"reason":"crash"})" : "{}";
    batch.events.push_back(e);
  }
  store.store(batch);
  ServedDashboard d(store, kToken);
  auto res = d.get("/api/funnel", kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  // Both sides are parsed, so spacing and key order do not matter, while the order of the levels
  // in the array does.
  EXPECT_EQ(nlohmann::json::parse(res->body), nlohmann::json::parse(R"([
    {"level": 4, "starts": 1, "completions": 0, "failures": 1, "failure_reasons": [{"reason": "crash", "count": 1}]},
    {"level": 5, "starts": 1, "completions": 0, "failures": 0, "failure_reasons": []}])"));
  res = d.get(std::string("/api/sessions?game=") + test::kGameKey, kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(nlohmann::json::parse(res->body),
            nlohmann::json::parse(R"([{"day": "2026-12-24", "sessions": 1}])"));
  res = d.get("/api/funnel?game=another-game", kToken);
  ASSERT_TRUE(res);
  // Compared as raw text: a game without events gives an empty array, not null or an error, so the
  // charts can loop over it.
  EXPECT_EQ(res->body, "[]");
}

// The count decides first, so levelNumber:3 with one event comes last although 3 is less than 10.
// Among the four ids with two events the number decides: 1, 2, 10, 20, where a text order would
// give 1, 10, 2, 20.
TEST_F(DashboardTest, DesignBarsAreMostFrequentFirstThenInNumberAwareOrder) {
  StoredBatch batch{test::kGameKey, 1798070400, {}};
  int n = 0;
  for (const auto& [id, times] : {std::pair{"LevelComplete:levelNumber:10", 2},
                                  {"LevelComplete:levelNumber:2", 2},
                                  {"LevelComplete:levelNumber:1", 2},
                                  {"GameExitted:MainMenu:1", 3},
                                  {"LevelComplete:levelNumber:20", 2},
                                  {"LevelComplete:levelNumber:3", 1}}) {
    for (int k = 0; k < times; ++k) {
      StoredEvent e;
      // Numbered across all ids, so the repeats of one design id are separate events and each adds
      // to its count.
      e.id = "d" + std::to_string(++n);
      e.sessionId = "s";
      e.category = "design";
      e.clientTs = 1798070400;
      e.eventId = id;
      e.json = "{}";
      batch.events.push_back(e);
    }
  }
  store.store(batch);
  ServedDashboard d(store, kToken);
  const auto res = d.get("/api/design", kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(nlohmann::json::parse(res->body), nlohmann::json::parse(R"([
    {"id": "GameExitted:MainMenu:1", "count": 3},
    {"id": "LevelComplete:levelNumber:1", "count": 2},
    {"id": "LevelComplete:levelNumber:2", "count": 2},
    {"id": "LevelComplete:levelNumber:10", "count": 2},
    {"id": "LevelComplete:levelNumber:20", "count": 2},
    {"id": "LevelComplete:levelNumber:3", "count": 1}])"));
}

TEST(NaturalOrder, DigitRunsCompareByValueTheRestByteByByte) {
  struct Case {
    const char *a, *b;
    bool less;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"level:2", "level:10", true},
           {"level:10", "level:2", false},
           {"a9b", "a10a", true},           // the number decides before what follows it
           {"level:7", "level:007", true},  // equal value: fewer leading zeros first, so the order is total
           {"level:007", "level:7", false},
           {"level:7", "level:7", false},
           {"level", "level:1", true},
           {"Level:1", "level:1", true},                                       // no case folding
           {"x:99999999999999999999999", "x:100000000000000000000000", true},  // longer than any integer
           {"x:2a", "x:2b", true},
       }) {
    EXPECT_EQ(naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

TEST(DashboardStore, AStoreFailureIs503WithRetryAfter) {
  BrokenStore broken;
  // The right token is used, so the request gets past the check and reaches the failing store.
  ServedDashboard d(broken, kToken);
  const auto res = d.get("/api/funnel", kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_FALSE(res->get_header_value("Retry-After").empty());
  EXPECT_NE(res->body.find("went away"), std::string::npos);
}

TEST(DashboardChartLibrary, TheInstalledLibraryIsFoundAndServedWhole) {
  const auto path = Dashboard::findChartLibrary();
  if (path.empty()) GTEST_SKIP() << "libjs-chart.js is not installed";
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // Serving the script needs no figures; if it did read the store, the exception would keep the
  // 200 from coming.
  BrokenStore unused;
  ServedDashboard d(unused, kToken, s.str());
  const auto res = d.get("/chart.js");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The size is compared with the file read in binary mode, so a cut or converted body is noticed.
  EXPECT_EQ(res->body.size(), s.str().size());
  EXPECT_NE(res->body.find("Chart"), std::string::npos);
}

}  // namespace
}  // namespace tc::collector
