// The dashboard over HTTP: who gets an answer, and the JSON behind the charts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "collector/DashboardServer.h"
#include "collector/HealthCheck.h"
#include "collector/NaturalOrder.h"
#include "collector/SqliteEventStore.h"
#include "tests/collector/CollectorTestSupport.h"

namespace tc::collector {
namespace {

// The characters need no URL encoding, so the tests can append the token to a query string as it
// is. The rejected near misses in the case table below, a shortened and a lengthened token, are
// derived from this value and must change with it.
constexpr char kToken[] = "dash-token-7f3a";

/// A dashboard served on a free loopback port for one test.
class ServedDashboard {
 public:
  // Port 0 lets the system pick a free port, and bind returns the one it got. That happens before
  // the thread starts, so get() can read port_ without a lock. The store comes in by reference and
  // has to outlive this object, which is why the tests declare it first.
  ServedDashboard(EventStore& store, std::string token, std::string chartLibrary = "/* chart library */")
      : server_(store, std::move(token), std::move(chartLibrary)) {
    port_ = server_.bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_.run(); });
  }
  ~ServedDashboard() {
    // The thread stays inside run() until the server is stopped, so joining first would wait
    // forever. Leaving out the join would end the whole test program, because destroying a
    // joinable std::thread calls std::terminate. A failed ASSERT returns from the test and still
    // passes through here.
    server_.stop();
    thread_.join();
  }
  httplib::Result get(const std::string& path, const std::string& bearer = "") {
    httplib::Client c("127.0.0.1", port_);
    httplib::Headers h;
    // An empty bearer sends no Authorization header at all, which is how the tests ask without
    // credentials or with only the query token. If no answer arrives the result is false, so
    // callers assert it before they dereference it.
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
  std::vector<StoreRow> read(const std::string&, const std::vector<SqlParam>&) override {
    // Tests search the answer for "went away", which only read() and ping() say; the other
    // overrides throw "gone". A match therefore shows that the text of the StoreError from one of
    // these two reached the body.
    throw StoreError("the database went away");
  }
  void ping() override { throw StoreError("the database went away"); }
  std::int64_t deleteReceivedBefore(std::int64_t, int) override { throw StoreError("gone"); }
};

class DashboardTest : public testing::Test {
 protected:
  test::ScratchDir dir;
  // Declared after dir because its initializer uses the folder's path; the reverse order of
  // destruction also closes the store before the folder object goes.
  SqliteEventStore store{dir.path() / "events.db"};
};

TEST_F(DashboardTest, OnlyTheTokenOpensThePageAndItsEndpoints) {
  ServedDashboard d(store, kToken);
  struct Case {
    std::string path, bearer;
    int status;
  };
  // Either way of giving the token, header or query, is enough alone. The unknown paths are asked
  // with the right token, so their 404 can't be confused with a refusal.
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
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path << " with bearer \"" << c.bearer << "\"";
    // A refusal must name the scheme to use and must not carry the page along: a 401 status with
    // the charts' canvas in its body would still fail here.
    if (c.status == 401) {
      EXPECT_EQ(res->get_header_value("WWW-Authenticate"), "Bearer") << c.path;
      EXPECT_EQ(res->body.find("<canvas"), std::string::npos) << c.path;
    }
  }
}

TEST_F(DashboardTest, NoTokenConfiguredOpensNothing) {
  ServedDashboard d(store, "");
  // The query "token=" matters most: an empty token equals the configured empty one, so a plain
  // comparison would let it in.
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
  // This matches the bare letters, so it covers http and https addresses alike, but also fails on
  // any visible text or script in the page that contains them.
  EXPECT_EQ(res->body.find("http"), std::string::npos) << "an address outside the collector";
  EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer");
}

TEST_F(DashboardTest, EndpointsAnswerTheStoresFiguresPerGameAndDaysAsJsonOrCsv) {
  StoredBatch batch{test::kGameKey, 1798070400, {}};
  // Only the first element names its type; the rest are converted to that tuple of two C strings
  // and two ints.
  for (const auto& [id, status, level, day] :
       {std::tuple{"p1", "start", 4, 0}, {"p2", "fail", 4, 0}, {"p3", "start", 5, 1}}) {
    StoredEvent e;
    e.id = id;
    e.sessionId = "s";
    e.category = "progression";
    // The base is midnight UTC, so p3 with day 1 falls exactly 86400 seconds later, on the next
    // day. All three share one batch, so the date filters below can tell them apart only by this
    // client time.
    e.clientTs = 1798070400 + day * 86400;
    e.installId = "install-1";
    e.status = status;
    e.score = level;
    // status is a const char*, so it is wrapped in a string to compare the text and not the
    // pointers.
    e.reason = std::string(status) == "fail" ? "crashed" : "";
    e.json = "{}";
    batch.events.push_back(e);
  }
  store.store(batch);
  ServedDashboard d(store, kToken);
  auto res = d.get("/api/funnel", kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  // Comparing parsed values ignores spacing and the order of keys, while the order of the levels
  // still counts. Level 5 has no drop-off figure: null here, an empty last field in the CSV.
  EXPECT_EQ(nlohmann::json::parse(res->body), nlohmann::json::parse(R"([
    {"level": 4, "started": 1, "completed": 0, "failed": 1, "completed_pct": 0.0, "drop_off_pct": 0.0},
    {"level": 5, "started": 1, "completed": 0, "failed": 0, "completed_pct": 0.0, "drop_off_pct": null}])"));
  res = d.get(std::string("/api/funnel.csv?from=2026-12-25&game=") + test::kGameKey, kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_NE(res->get_header_value("Content-Disposition").find("funnel.csv"), std::string::npos);
  // The from date is the day after the base, so both level 4 events drop out and only p3 is left.
  // The text is compared byte for byte, including the CRLF line ends.
  EXPECT_EQ(res->body, "level,started,completed,failed,completed_pct,drop_off_pct\r\n5,1,0,0,0.0,\r\n");
  // The to date names the base day itself, and the failure of p2 at its first second is still
  // counted, so the named day is included.
  res = d.get("/api/failures?to=2026-12-24", kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(nlohmann::json::parse(res->body),
            nlohmann::json::parse(R"([{"level": 4, "reason": "crashed", "count": 1}])"));
  res = d.get("/api/funnel?game=another-game", kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "[]");
  // The first date has the right shape but is no calendar day, so checking the pattern alone would
  // not reject it. The second shows that the CSV form refuses bad dates too.
  for (const char* bad : {"/api/funnel?from=2026-02-30", "/api/ads.csv?to=tomorrow"}) {
    res = d.get(bad, kToken);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << bad;
    EXPECT_NE(res->body.find("YYYY-MM-DD"), std::string::npos) << res->body;
  }
  res = d.get("/api/filters", kToken);
  ASSERT_TRUE(res);
  EXPECT_EQ(nlohmann::json::parse(res->body)["games"], nlohmann::json::array({test::kGameKey}));
}

TEST_F(DashboardTest, DesignBarsAreMostFrequentFirstThenInNumberAwareOrder) {
  StoredBatch batch{test::kGameKey, 1798070400, {}};
  int n = 0;
  // The ids are listed out of order, so insertion order can't pass for sorting. Four of them tie
  // at 2 and must come out as 1, 2, 10, 20, where byte order would give 1, 10, 2, 20. Level 3
  // still ends up last, because the count decides before the name.
  for (const auto& [id, times] : {std::pair{"LevelComplete:levelNumber:10", 2},
                                  {"LevelComplete:levelNumber:2", 2},
                                  {"LevelComplete:levelNumber:1", 2},
                                  {"GameExitted:MainMenu:1", 3},
                                  {"LevelComplete:levelNumber:20", 2},
                                  {"LevelComplete:levelNumber:3", 1}}) {
    for (int k = 0; k < times; ++k) {
      StoredEvent e;
      // n runs on across the groups, so the twelve events get the distinct ids d1 to d12.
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
  // Pairs checked in both directions, and the one compared with itself, guard what sorting needs:
  // never a before b and b before a, and nothing before itself.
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

TEST(DashboardStore, HealthIs200WithAStoreThatAnswersAnd503Without) {
  test::ScratchDir dir;
  SqliteEventStore store{dir.path() / "events.db"};
  EXPECT_EQ(HealthCheck::check(store).status, 200);
  BrokenStore broken;
  const auto a = HealthCheck::check(broken);
  EXPECT_EQ(a.status, 503);
  EXPECT_NE(a.body.find("went away"), std::string::npos);
}

TEST(DashboardStore, AStoreFailureIs503WithRetryAfter) {
  BrokenStore broken;
  // The token is right and the server starts normally on the failing store, so the 503 can only
  // come from the read made for the request.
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
  // Every method of this store throws, so a 200 also shows that serving the script needs no data.
  BrokenStore unused;
  ServedDashboard d(unused, kToken, s.str());
  const auto res = d.get("/chart.js");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Comparing sizes catches a cut-off body without printing the whole library when it fails.
  EXPECT_EQ(res->body.size(), s.str().size());
  EXPECT_NE(res->body.find("Chart"), std::string::npos);
}

}  // namespace
}  // namespace tc::collector
