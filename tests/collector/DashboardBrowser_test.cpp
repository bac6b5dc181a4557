// The dashboard in a real browser: the campaign bot plays the game against an in-process
// collector and a generated season of players joins it, then headless Chromium opens the
// dashboard (all days, then two weeks) and takes screenshots, and every chart's canvas in them
// must hold a drawing. TC_DASHBOARD_CAMPAIGN_SECONDS sets how long the bot plays (loop seconds;
// 7000 is the whole campaign), TC_DASHBOARD_INSTALLS how many generated players,
// TC_DASHBOARD_SCREENSHOT and TC_DASHBOARD_SCREENSHOT_RANGE where to keep the two pictures.
#include <fcntl.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "collector/DashboardQueries.h"
#include "collector/DashboardServer.h"
#include "collector/SqliteEventStore.h"
#include "support/ChildProcess.h"
#include "support/game/GameProcess.h"
#include "tests/collector/CollectorTestSupport.h"
#include "tests/collector/SyntheticLoad.h"

namespace tc::collector::test {
namespace {

namespace fs = std::filesystem;

constexpr char kToken[] = "browser-test-token";
constexpr int kWidth = 1280, kHeight = 2600;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Runs `args` with stdout and stderr into `output`; the exit status, or -1 when it could not
/// start or was killed at `timeout`.
int run(const std::vector<std::string>& args, const fs::path& output, std::chrono::seconds timeout) {
  const pid_t pid = tc::test::spawnToFile(args, output.string(), O_WRONLY | O_CREAT | O_TRUNC);
  if (pid < 0) return -1;
  return tc::test::reapWithin(pid, timeout).value_or(-1);
}

fs::path findBrowser() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(p, X_OK) == 0) return p;
  }
  return {};
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

/// Standard deviation of the grey level inside `box`, and the share of its pixels that are not the
/// canvas's white background.
std::pair<double, double> inkIn(const unsigned char* rgb, int width, int height, const Box& box) {
  double sum = 0, sumSq = 0, inked = 0, n = 0;
  for (int y = std::max(0, box.y); y < std::min(height, box.y + box.height); ++y) {
    for (int x = std::max(0, box.x); x < std::min(width, box.x + box.width); ++x) {
      const unsigned char* p = rgb + 3 * (static_cast<std::size_t>(y) * width + x);
      const double grey = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      sum += grey;
      sumSq += grey * grey;
      if (p[0] < 240 || p[1] < 240 || p[2] < 240) ++inked;
      ++n;
    }
  }
  if (n == 0) return {0, 0};
  const double mean = sum / n;
  return {std::sqrt(std::max(0.0, sumSq / n - mean * mean)), inked / n};
}

/// What the browser made of the page at `url`: its DOM (after the figures were drawn) and a
/// screenshot, kept as `keepAs` when that is set.
struct Rendered {
  std::string dom;
  nlohmann::json layout;
  fs::path shot;
};

Rendered render(const fs::path& browser, const fs::path& dir, const std::string& name, const std::string& url,
                const char* keepAs) {
  // No sandbox: the tests may run as root, where Chromium's sandbox does not start; the page is
  // this test's own, on loopback.
  const std::vector<std::string> common = {
      browser.string(),
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--user-data-dir=" + (dir / ("browser-" + name)).string(),
      "--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight),
      "--virtual-time-budget=20000"};
  Rendered r;
  auto dumpArgs = common;
  dumpArgs.push_back("--dump-dom");
  dumpArgs.push_back(url);
  EXPECT_EQ(run(dumpArgs, dir / (name + ".html"), std::chrono::seconds(120)), 0);
  r.dom = readFile(dir / (name + ".html"));
  std::smatch m;
  if (std::regex_search(r.dom, m, std::regex("<pre id=\"layout\"[^>]*>([^<]*)</pre>")))
    r.layout = nlohmann::json::parse(m[1].str(), nullptr, false);
  r.shot = dir / (name + ".png");
  auto shotArgs = common;
  shotArgs.push_back("--screenshot=" + r.shot.string());
  shotArgs.push_back(url);
  EXPECT_EQ(run(shotArgs, dir / (name + "-shot.log"), std::chrono::seconds(120)), 0);
  if (keepAs && *keepAs) fs::copy_file(r.shot, keepAs, fs::copy_options::overwrite_existing);
  return r;
}

/// Every chart's canvas in the screenshot holds a drawing.
void expectEveryChartDrawn(const Rendered& r, const std::string& what) {
  ASSERT_NE(r.dom.find("data-ready=\"true\""), std::string::npos)
      << what << ": the page did not finish drawing:\n"
      << r.dom;
  int w = 0, h = 0, channels = 0;
  unsigned char* rgb = stbi_load(r.shot.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(rgb, nullptr) << "cannot read " << r.shot;
  EXPECT_EQ(w, kWidth);
  for (const auto& chart : DashboardQueries::charts()) {
    ASSERT_TRUE(r.layout.contains(chart)) << what << ": " << chart << " has no canvas: " << r.layout.dump();
    const auto& b = r.layout[chart];
    const Box box{b["x"].get<int>(), b["y"].get<int>(), b["width"].get<int>(), b["height"].get<int>()};
    EXPECT_GT(box.width * box.height, 10000) << what << ": " << chart << " is not shown (no data?)";
    const auto [deviation, inked] = inkIn(rgb, w, h, box);
    EXPECT_GT(deviation, 10.0) << what << ": " << chart << " looks blank";
    EXPECT_GT(inked, 0.02) << what << ": " << chart << " has almost nothing drawn";
  }
  stbi_image_free(rgb);
}

// A played campaign and a generated season of a live game (the benchmark's load, smaller) in one
// store: every chart is drawn, and narrowing the days on the page changes the figures.
TEST(DashboardBrowser, EveryChartIsDrawnAndTheDaysChangeTheFigures) {
  const fs::path browser = findBrowser();
  if (browser.empty()) {
    if (const char* ci = std::getenv("CI"); ci && *ci)
      FAIL() << "chromium is not installed, and CI must run this";
    GTEST_SKIP() << "chromium is not installed (package chromium)";
  }
  const fs::path game = tc::test::throttlePath();
  ASSERT_TRUE(fs::exists(game)) << game << " is not built";

  ScratchDir dir;
  SqliteEventStore store(dir.path() / "events.db");
  RunningCollector collector(store);
  DashboardServer dashboard(store, kToken, readFile(Dashboard::findChartLibrary()));
  const int dashboardPort = dashboard.bind("127.0.0.1", 0);
  std::thread dashboardThread([&] { dashboard.run(); });
  struct Stop {
    DashboardServer& d;
    std::thread& t;
    ~Stop() {
      d.stop();
      t.join();
    }
  } stop{dashboard, dashboardThread};

  const fs::path config = dir.path() / "services.json";
  std::ofstream(config) << nlohmann::json{
      {"analytics",
       {{"gameKey", kGameKey},
        {"secretKey", kSecret},
        {"endpoint", "http://127.0.0.1:" + std::to_string(collector.port()) + sdk::wire::kCollectPath},
        {"backoffInitialMs", 50},
        {"backoffCapMs",
         500}}}}.dump();
  const int seconds = tc::test::envInt("TC_DASHBOARD_CAMPAIGN_SECONDS", 600);
  const int gameStatus = run({game.string(), "--headless", "--autoplay", "--seconds", std::to_string(seconds),
                              "--data-dir", (dir.path() / "player").string(), "--config", config.string()},
                             dir.path() / "game.log", std::chrono::seconds(500));
  ASSERT_EQ(gameStatus, 0) << readFile(dir.path() / "game.log");
  // The campaign's progression reached the store: the first level was started and won.
  const auto funnel =
      DashboardQueries::chart(store, "funnel", DashboardFilter{kGameKey, "", -1000000, 1000000});
  ASSERT_FALSE(funnel.empty());
  EXPECT_EQ(funnel[0]["level"], 1);
  EXPECT_GE(funnel[0]["started"], 1);
  EXPECT_GE(funnel[0]["completed"], 1);

  SyntheticLoad load;
  load.installs = tc::test::envInt("TC_DASHBOARD_INSTALLS", 1500);
  load.events = 60 * load.installs;  // some 100 000 events
  // Stored a few uploads at a time: a fill of this size takes seconds, not minutes of syncs.
  StoredBatch pending{load.gameKey, 0, {}};
  const auto storePending = [&] {
    if (!pending.events.empty()) store.store(pending);
    pending.events.clear();
  };
  generateLoad(load, [&](StoredBatch&& b) {
    pending.receivedAt = b.receivedAt;
    for (auto& e : b.events) pending.events.push_back(std::move(e));
    if (pending.events.size() >= 2000) storePending();
  });
  storePending();

  const std::string base = "http://127.0.0.1:" + std::to_string(dashboardPort) + "/?token=" + kToken;
  const Rendered all = render(browser, dir.path(), "all", base, std::getenv("TC_DASHBOARD_SCREENSHOT"));
  expectEveryChartDrawn(all, "every day");
  // The last two weeks of the generated season only.
  const Rendered late =
      render(browser, dir.path(), "late", base + "&game=" + load.gameKey + "&from=2026-12-17&to=2026-12-30",
             std::getenv("TC_DASHBOARD_SCREENSHOT_RANGE"));
  expectEveryChartDrawn(late, "two weeks");
  ASSERT_TRUE(all.layout.contains("figures") && late.layout.contains("figures")) << late.layout.dump();
  for (const char* chart : {"active", "new_players", "funnel", "ads", "sessions"})
    EXPECT_NE(all.layout["figures"][chart], late.layout["figures"][chart]) << chart << " did not change";
  EXPECT_NE(late.dom.find("2026-12-17 to 2026-12-30"), std::string::npos)
      << "the page does not say its range";
}

}  // namespace
}  // namespace tc::collector::test
