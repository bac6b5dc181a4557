// The dashboard in a real browser: the campaign bot plays the game against an in-process
// collector, then headless Chromium opens the dashboard and takes a screenshot, and every chart's
// canvas in it must hold a drawing. TC_DASHBOARD_CAMPAIGN_SECONDS sets how long the bot plays
// (loop seconds; 7000 is the whole campaign), TC_DASHBOARD_SCREENSHOT where to keep the picture.
#include <fcntl.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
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
#include "tests/collector/CollectorTestSupport.h"

extern char** environ;

namespace tc::collector::test {
namespace {

namespace fs = std::filesystem;

constexpr char kToken[] = "browser-test-token";
constexpr int kWidth = 1280, kHeight = 1300;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Runs `args` with stdout and stderr into `output`; the exit status, or -1 after killing it at
/// `timeout`.
int run(const std::vector<std::string>& args, const fs::path& output, std::chrono::seconds timeout) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path findBrowser() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(p, X_OK) == 0) return p;
  }
  return {};
}

/// The game built beside this test (build/<preset>/tests/ -> build/<preset>/app/throttle).
fs::path gamePath() {
  if (const char* p = std::getenv("TC_THROTTLE")) return p;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "throttle";
}

int envInt(const char* name, int def) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : def;
}

/// The game sends no ad events of its own (nothing in it reports a rewarded video's outcome), so
/// a client stand-in uploads a few, as another build of the game would, to fill that chart.
std::string adBatch() {
  std::vector<sdk::wire::Event> events;
  int n = 0;
  for (const auto& [network, action] : {std::pair{"network1", "reward_received"},
                                        {"network1", "reward_received"},
                                        {"network1", "failed_show"},
                                        {"network2", "reward_received"}}) {
    sdk::wire::Event e;
    e.id = "ads-" + std::to_string(++n);
    e.sessionId = "ads";
    e.category = "ad";
    e.clientTs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    e.action = action;
    e.adType = "rewarded_video";
    e.adSdkName = network;
    e.placement = "1";
    events.push_back(e);
  }
  return batchBody(events);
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

TEST(DashboardBrowser, APlayedCampaignsChartsAreDrawn) {
  const fs::path browser = findBrowser();
  if (browser.empty()) {
    if (const char* ci = std::getenv("CI"); ci && *ci)
      FAIL() << "chromium is not installed, and CI must run this";
    GTEST_SKIP() << "chromium is not installed (package chromium)";
  }
  const fs::path game = gamePath();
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
  const int seconds = envInt("TC_DASHBOARD_CAMPAIGN_SECONDS", 600);
  const int gameStatus = run({game.string(), "--headless", "--autoplay", "--seconds", std::to_string(seconds),
                              "--data-dir", (dir.path() / "player").string(), "--config", config.string()},
                             dir.path() / "game.log", std::chrono::seconds(500));
  ASSERT_EQ(gameStatus, 0) << readFile(dir.path() / "game.log");
  ASSERT_EQ(collector.postSigned(adBatch())->status, 200);

  // The campaign's progression reached the store: the first level was started and won.
  const auto funnel = DashboardQueries::chart(store, "funnel", {});
  ASSERT_FALSE(funnel.empty());
  EXPECT_EQ(funnel[0]["level"], 1);
  EXPECT_GE(funnel[0]["started"], 1);
  EXPECT_GE(funnel[0]["completed"], 1);

  const std::string url = "http://127.0.0.1:" + std::to_string(dashboardPort) + "/?token=" + kToken;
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
      "--user-data-dir=" + (dir.path() / "browser").string(),
      "--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight),
      "--virtual-time-budget=15000"};
  // First the page as the browser built it: whether every chart was drawn, and where each canvas is.
  auto dumpArgs = common;
  dumpArgs.push_back("--dump-dom");
  dumpArgs.push_back(url);
  ASSERT_EQ(run(dumpArgs, dir.path() / "dom.html", std::chrono::seconds(120)), 0)
      << readFile(dir.path() / "dom.html");
  const std::string dom = readFile(dir.path() / "dom.html");
  ASSERT_NE(dom.find("data-ready=\"true\""), std::string::npos) << "the page did not finish drawing:\n"
                                                                << dom;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dom, m, std::regex("<pre id=\"layout\"[^>]*>([^<]*)</pre>"))) << dom;
  const auto layout = nlohmann::json::parse(m[1].str());

  const fs::path shot = dir.path() / "dashboard.png";
  auto shotArgs = common;
  shotArgs.push_back("--screenshot=" + shot.string());
  shotArgs.push_back(url);
  ASSERT_EQ(run(shotArgs, dir.path() / "shot.log", std::chrono::seconds(120)), 0)
      << readFile(dir.path() / "shot.log");
  if (const char* keep = std::getenv("TC_DASHBOARD_SCREENSHOT"))
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);

  int w = 0, h = 0, channels = 0;
  unsigned char* rgb = stbi_load(shot.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(rgb, nullptr) << "cannot read " << shot;
  EXPECT_EQ(w, kWidth);
  for (const char* chart : {"funnel", "design", "ads", "sessions"}) {
    ASSERT_TRUE(layout.contains(chart)) << chart << " has no canvas: " << layout.dump();
    const auto& b = layout[chart];
    const Box box{b["x"].get<int>(), b["y"].get<int>(), b["width"].get<int>(), b["height"].get<int>()};
    EXPECT_GT(box.width * box.height, 10000) << chart;
    const auto [deviation, inked] = inkIn(rgb, w, h, box);
    EXPECT_GT(deviation, 10.0) << chart << " looks blank";
    EXPECT_GT(inked, 0.02) << chart << " has almost nothing drawn";
  }
  stbi_image_free(rgb);
}

}  // namespace
}  // namespace tc::collector::test
