// The game killed with SIGKILL at random moments, over many runs, while the campaign bot plays
// and analytics events queue up: the collector turns most uploads away, so each run leaves events
// in the queue on disk for the next. Afterwards, with the collector answering, the queues left in
// every data folder drain, and every event the game handed to the service (an analytics line in
// its trace, written after the hand-over) has been delivered. Runs only under ./test --long;
// TC_KILL_RUNS sets the number of killed runs (default 1000), TC_LONG_WORKERS the players.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "collector/CollectorServer.h"
#include "collector/SqliteEventStore.h"
#include "platform/sdk/AnalyticsService.h"
#include "support/TempDir.h"
#include "support/TestCollector.h"
#include "support/game/GameProcess.h"

namespace tc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kGameKey[] = "tc-game-key";
constexpr char kSecret[] = "long-run-secret";
/// Wall seconds a run may last before its kill moment; the bot passes the menus and plays a level
/// or two in that time.
constexpr double kWindow = 3.0;

/// The same event, told from the game's trace line and from the collector's copy.
std::string signature(const nlohmann::json& e, bool fromTrace) {
  const std::string kind = e.value(fromTrace ? "event" : "category", "");
  if (kind == "design") return "design:" + e.value(fromTrace ? "id" : "event_id", "");
  if (kind == "progression")
    return "progression:" + e.value("status", "") + ":" + std::to_string(e.value("score", 0));
  if (kind == "ad")
    return "ad:" + e.value("action", "") + ":" + e.value(fromTrace ? "sdk" : "ad_sdk_name", "") + ":" +
           e.value("placement", "");
  return {};
}

struct Totals {
  std::atomic<int> runs{0}, killed{0}, failed{0};
  std::mutex m;
  std::map<std::string, int> handed;  // signature -> events handed over, all runs
  std::vector<std::string> failures;
  void fail(const std::string& what) {
    ++failed;
    std::lock_guard lk(m);
    if (failures.size() < 20) failures.push_back(what);
  }
};

/// One run of the bot in `dir`, killed after `killAfter` wall seconds unless it ends first.
void playAndKill(const fs::path& dir, const fs::path& config, unsigned seed, double killAfter,
                 Totals& totals) {
  const auto t0 = Clock::now();
  GameProcess game({"--autoplay", "--seconds", "100000", "--data-dir", dir.string(), "--config",
                    config.string(), "--seed", std::to_string(seed)});
  if (!game.started()) return totals.fail("cannot start " + throttlePath());
  game.readUntil(t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(killAfter)));
  game.kill();
  const int status = game.wait();
  ++totals.runs;
  if (status == 128 + SIGKILL)
    ++totals.killed;
  else if (status != 0)
    totals.fail("game exited with status " + std::to_string(status));
  // Before the service starts (after the consent, each run) events are not taken.
  bool started = false;
  std::map<std::string, int> handed;
  for (const auto& l : game.lines()) {
    if (l.value("kind", "") != "analytics") continue;
    if (l.value("event", "") == "init") started = true;
    const std::string s = signature(l, true);
    if (started && !s.empty()) ++handed[s];
  }
  std::lock_guard lk(totals.m);
  for (const auto& [s, n] : handed) totals.handed[s] += n;
}

TEST(AnalyticsGameKillTest, KilledGamesLoseNoHandedOverEvent) {
  if (!longRunsEnabled()) GTEST_SKIP() << "a long run: ./test --long";
  const int kills = envInt("TC_KILL_RUNS", 1000);
  const int workers = std::max(
      1, envInt("TC_LONG_WORKERS", std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2)));
  const unsigned seed =
      static_cast<unsigned>(envInt("TC_LONG_SEED", static_cast<int>(std::random_device{}())));
  TempDir root;
  sdk::test::TestCollector collector(kGameKey, kSecret);
  // Two uploads of every three are turned away while the games run.
  std::atomic<bool> answering{false};
  collector.setScript([&](int request) {
    return answering || request % 3 == 0 ? sdk::test::TestCollector::Answer{}
                                         : sdk::test::TestCollector::Answer{503, "0"};
  });
  const fs::path config = root.path() / "services.json";
  {
    std::ofstream c(config);
    c << nlohmann::json{{"analytics",
                         {{"gameKey", kGameKey},
                          {"secretKey", kSecret},
                          {"endpoint", collector.url()},
                          {"backoffInitialMs", 20},
                          {"backoffCapMs", 200}}}}
             .dump();
  }
  Totals totals;
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      const fs::path dir = root.path() / ("player" + std::to_string(w));
      std::mt19937 rng(seed + 7919u * static_cast<unsigned>(w + 1));
      std::uniform_real_distribution<double> when(0.05, kWindow);
      while (totals.killed < kills && totals.failed == 0) playAndKill(dir, config, rng(), when(rng), totals);
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& f : totals.failures) ADD_FAILURE() << f;
  ASSERT_EQ(totals.failed, 0);

  // The collector answers now: what each folder still holds goes out.
  answering = true;
  std::size_t left = 0;
  std::uint64_t dropped = 0;
  for (int w = 0; w < workers; ++w) {
    sdk::AnalyticsService service;
    service.configure(kGameKey, kSecret, collector.url(), root.path() / ("player" + std::to_string(w)));
    service.setBackoff(20ms, 200ms);
    service.setConsent(true);
    service.initialize();
    service.flushForTest(60s);
    left += service.pendingCount();
    dropped += service.droppedCount();
  }
  EXPECT_EQ(left, 0u) << "events still queued after the collector came back";
  EXPECT_EQ(dropped, 0u);

  std::map<std::string, int> delivered;
  for (const auto& e : collector.events()) ++delivered[signature(e, false)];
  int handedTotal = 0, lost = 0;
  for (const auto& [s, n] : totals.handed) {
    handedTotal += n;
    if (delivered[s] < n) {
      lost += n - delivered[s];
      ADD_FAILURE() << s << ": handed over " << n << " times, delivered " << delivered[s];
    }
  }
  std::cout << "[ figures  ] " << totals.runs << " runs, " << totals.killed << " killed, " << handedTotal
            << " events handed over, " << collector.events().size() << " delivered (" << collector.requests()
            << " uploads, " << collector.badRequests() << " bad), " << lost << " lost, seed " << seed << "\n";
  EXPECT_GE(totals.killed, kills);
  EXPECT_GT(handedTotal, kills);  // the runs did queue events
  EXPECT_EQ(collector.badRequests(), 0);
}

/// Passes uploads on to the collector and, while `cutting`, spoils about half of the 2xx answers:
/// the collector's answer cut after its status line or in the middle of its body (the batch is
/// stored, so the game's next try must not store it twice), or a 200 given without passing the
/// batch on at all, cut or with a page of its own (nothing stored: the game must try again).
class CuttingProxy {
 public:
  CuttingProxy(int collectorPort, unsigned seed) : target_(collectorPort), rng_(seed) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("proxy cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~CuttingProxy() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }
  std::atomic<bool> cutting{true};
  std::atomic<int> cut{0}, whole{0};

 private:
  void run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      handle(c);
      ::close(c);
    }
  }
  void handle(int c) {
    std::string in;
    char buf[16384];
    std::size_t need = std::string::npos;
    const auto until = Clock::now() + 5s;
    while (Clock::now() < until && (need == std::string::npos || in.size() < need)) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, static_cast<std::size_t>(n));
      const std::size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos && need == std::string::npos) {
        std::string head = in.substr(0, end);
        for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::size_t cl = head.find("content-length:");
        need = end + 4 + (cl == std::string::npos ? 0 : std::stoul(head.substr(cl + 15)));
      }
    }
    if (need == std::string::npos || in.size() < need) return;
    auto header = [&](const std::string& name) {
      std::string lowered = in;
      for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      const std::size_t at = lowered.find("\r\n" + name + ":");
      if (at == std::string::npos) return std::string();
      const std::size_t from = in.find_first_not_of(' ', at + name.size() + 3);
      return in.substr(from, in.find("\r\n", from) - from);
    };
    const std::string body = in.substr(in.find("\r\n\r\n") + 4);
    const unsigned roll = rng_() % 8;
    if (cutting && roll < 2) {  // not passed on
      ++cut;
      const std::string fake = roll == 0
                                   ? std::string("HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n")
                                   : "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 25\r\n"
                                     "Connection: close\r\n\r\n<html>Sign in here</html>";
      [[maybe_unused]] const ssize_t n = ::send(c, fake.data(), fake.size(), MSG_NOSIGNAL);
      return;
    }
    httplib::Client client("127.0.0.1", target_);
    const auto res = client.Post(
        "/collect", {{"X-Game-Key", header("x-game-key")}, {"Authorization", header("authorization")}}, body,
        "application/json");
    if (!res) return;
    const std::string answer =
        "HTTP/1.1 " + std::to_string(res->status) +
        " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(res->body.size()) +
        "\r\nConnection: close\r\n\r\n";
    std::string out = answer + res->body;
    if (cutting && res->status / 100 == 2 && rng_() % 2) {
      out = rng_() % 2 ? answer.substr(0, answer.find("\r\n") + 2)
                       : answer + res->body.substr(0, res->body.size() / 2);
      ++cut;
    } else {
      ++whole;
    }
    [[maybe_unused]] const ssize_t n = ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
  }

  int fd_ = -1, port_ = 0, target_;
  std::mt19937 rng_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(AnalyticsGameKillTest, CutAnswersNeitherLoseNorDoubleAnEvent) {
  if (!longRunsEnabled()) GTEST_SKIP() << "a long run: ./test --long";
  const int kills = envInt("TC_CUT_KILL_RUNS", 200);
  const int workers = std::max(1, envInt("TC_LONG_WORKERS", 4));
  const unsigned seed =
      static_cast<unsigned>(envInt("TC_LONG_SEED", static_cast<int>(std::random_device{}())));
  TempDir root;
  collector::SqliteEventStore store(fs::path(root.path()) / "events.sqlite");
  collector::CollectorServer server(
      store, collector::KeyRing::parse(nlohmann::json{{kGameKey, kSecret}}.dump(), "test keys"));
  const int port = server.bind("127.0.0.1", 0);
  std::thread serving([&] { server.run(); });
  CuttingProxy proxy(port, seed);
  const fs::path config = fs::path(root.path()) / "services.json";
  {
    std::ofstream c(config);
    c << nlohmann::json{{"analytics",
                         {{"gameKey", kGameKey},
                          {"secretKey", kSecret},
                          {"endpoint", proxy.url()},
                          {"backoffInitialMs", 20},
                          {"backoffCapMs", 200}}}}
             .dump();
  }
  Totals totals;
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      const fs::path dir = fs::path(root.path()) / ("player" + std::to_string(w));
      std::mt19937 rng(seed + 7919u * static_cast<unsigned>(w + 1));
      // Later kills than above: most runs get past the consent and upload.
      std::uniform_real_distribution<double> when(1.0, 2 * kWindow);
      while (totals.killed < kills && totals.failed == 0) playAndKill(dir, config, rng(), when(rng), totals);
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& f : totals.failures) ADD_FAILURE() << f;
  ASSERT_EQ(totals.failed, 0);

  // Whole answers now: what each folder still holds goes out through the proxy.
  proxy.cutting = false;
  std::size_t left = 0;
  for (int w = 0; w < workers; ++w) {
    sdk::AnalyticsService service;
    service.configure(kGameKey, kSecret, proxy.url(), fs::path(root.path()) / ("player" + std::to_string(w)));
    service.setBackoff(20ms, 200ms);
    service.setConsent(true);
    service.initialize();
    service.flushForTest(60s);
    left += service.pendingCount();
  }
  EXPECT_EQ(left, 0u) << "events still queued once the answers came whole";
  server.stop();
  serving.join();

  // Each event id once in the store (a batch whose answer was cut came again), and no event the
  // game handed over missing. (A kill can lose trace lines still buffered, so the store may hold
  // events the trace does not show; never fewer.)
  std::map<std::string, int> stored;
  std::size_t rows = 0, distinct = 0;
  {
    SQLite::Database db(fs::path(root.path()) / "events.sqlite", SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT body FROM events");
    while (q.executeStep()) {
      ++rows;
      ++stored[signature(nlohmann::json::parse(q.getColumn(0).getString()), false)];
    }
    distinct = static_cast<std::size_t>(db.execAndGet("SELECT COUNT(DISTINCT id) FROM events").getInt64());
  }
  EXPECT_EQ(rows, distinct);
  int handedTotal = 0, wrong = 0;
  for (const auto& [s, n] : totals.handed) {
    handedTotal += n;
    if (stored[s] < n) {
      wrong += n - stored[s];
      ADD_FAILURE() << s << ": handed over " << n << " times, stored " << stored[s];
    }
  }
  std::cout << "[ figures  ] " << totals.runs << " runs, " << totals.killed << " killed, " << handedTotal
            << " events handed over, " << rows << " stored, " << proxy.cut << " 2xx answers cut, "
            << proxy.whole << " whole, " << wrong << " lost, seed " << seed << "\n";
  EXPECT_GT(proxy.cut, 0);
  EXPECT_GT(handedTotal, 0);  // the runs did queue events
}

}  // namespace
}  // namespace tc::test
