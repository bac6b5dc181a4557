// The leaderboard's verification: runs verified a second per core and the delay from a run's
// submission to its rank, under a burst of 500 submissions (time trials of every level, taken in
// turn), beside the floor of one bare --verify-replay of each level in the same run. The trials
// are ridden once by the autopilot (the campaign first, to unlock every level). The server and the
// game are found beside this benchmark's build folder, or at $TC_LEADERBOARD and $TC_THROTTLE.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "ProcessRun.h"
#include "platform/wire/AnalyticsWire.h"
#include "platform/wire/LeaderboardWire.h"

namespace {

namespace fs = std::filesystem;
namespace board = tc::sdk::wire::board;
using tc::bench::throttle;

constexpr int kBurst = 500;
constexpr int kClients = 4;
constexpr char kGameKey[] = "bench-game";
constexpr char kSecret[] = "bench-secret";

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// One time trial of each level, ridden once for every benchmark of this file.
struct Trials {
  fs::path dir;
  std::string error;
  std::vector<std::string> files, replays;  ///< level 1..20, by index
  std::vector<std::uint32_t> clocks;

  static const Trials& get() {
    static Trials t = [] {
      Trials out;
      out.dir = tc::bench::freshDir("leaderboard-bench");
      const std::string data = (out.dir / "data").string();
      if (tc::bench::runProcess(
              {throttle(), "--headless", "--autoplay", "--seconds", "7200", "--data-dir", data})
              .status != 0)
        out.error = "--autoplay failed";
      for (int level = 1; level <= 20 && out.error.empty(); ++level) {
        const fs::path script = out.dir / ("trial-" + std::to_string(level) + ".txt");
        std::ofstream(script) << "at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel "
                              << level << "\n";
        tc::bench::runProcess({throttle(), "--headless", "--scene", "ModeSelection", "--script",
                               script.string(), "--autopilot", "--data-dir", data, "--seconds", "400"});
        char name[32];
        std::snprintf(name, sizeof name, "tt-%02d-bike-1.tcr", level);
        out.files.push_back((fs::path(data) / "replays" / name).string());
        out.replays.push_back(readAll(out.files.back()));
        if (out.replays.back().size() < 64) out.error = "no time trial of level " + std::to_string(level);
      }
      return out;
    }();
    return t;
  }
  ~Trials() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

/// The clock a replay records (after the fixed header fields, the result step, then the clock).
std::uint32_t clockOf(const std::string& r) {
  std::size_t i = 8 + 2 + 2 + 24 + 7;
  std::uint64_t v = 0;
  for (int which = 0; which < 2; ++which) {
    v = 0;
    for (int shift = 0; i < r.size(); shift += 7) {
      const auto c = static_cast<unsigned char>(r[i++]);
      v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
      if (!(c & 0x80)) break;
    }
  }
  return static_cast<std::uint32_t>(v);
}

void BM_BareVerifyReplay(benchmark::State& state) {
  const Trials& t = Trials::get();
  if (!t.error.empty()) return state.SkipWithError(t.error.c_str());
  double total = 0, worst = 0;
  for (auto _ : state) {
    for (const std::string& f : t.files) {
      const auto o = tc::bench::runProcess({throttle(), "--verify-replay", f});
      if (o.status != 0) return state.SkipWithError(("not verified: " + f).c_str());
      total += o.seconds;
      worst = std::max(worst, o.seconds);
    }
    state.SetIterationTime(total / static_cast<double>(t.files.size()));
  }
  const double mean = total / static_cast<double>(t.files.size());
  state.counters["verify_s_mean"] = mean;
  state.counters["verify_s_worst"] = worst;
  state.counters["runs_per_s_per_core"] = 1.0 / mean;
}
BENCHMARK(BM_BareVerifyReplay)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_Burst500(benchmark::State& state) {
  const Trials& t = Trials::get();
  if (!t.error.empty()) return state.SkipWithError(t.error.c_str());
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency() / 2);
  const fs::path dir = t.dir / "server";
  fs::create_directories(dir);
  std::ofstream(dir / "keys.json") << "{\"" << kGameKey << "\": \"" << kSecret << "\"}";
  const fs::path db = dir / "lb.db";
  const tc::test::PipedChild server =
      tc::test::spawnPiped({tc::test::builtExecutable("TC_LEADERBOARD", "collector/throttle-leaderboard"),
                            "--db", db.string(), "--keys", (dir / "keys.json").string(), "--listen",
                            "127.0.0.1:0", "--content", std::string(TC_SOURCE_DIR) + "/content", "--verifier",
                            "bench-1=" + throttle(), "--workers", std::to_string(cores), "--work-dir",
                            dir.string(), "--runs-per-install", "0", "--requests-per-address", "0"},
                           (dir / "server.txt").string(), O_WRONLY | O_CREAT | O_TRUNC);
  std::string line;
  int port = 0;
  for (char c; port == 0;) {
    pollfd p{server.out, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0 || ::read(server.out, &c, 1) != 1) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    std::smatch m;
    if (std::regex_search(line, m, std::regex(R"(listening on http://[^ ]*:(\d+)/)"))) port = std::stoi(m[1]);
    line.clear();
  }
  if (!port) {
    ::kill(server.pid, SIGKILL);
    tc::test::reap(server.pid);
    return state.SkipWithError("the leaderboard did not start");
  }
  std::vector<std::string> bodies;
  for (int i = 0; i < kBurst; ++i) {
    const std::string& r = t.replays[static_cast<std::size_t>(i) % t.replays.size()];
    board::Submission s;
    s.id = "burst-" + std::to_string(i);
    s.installId = "install-" + std::to_string(i);
    s.name = "Bench Rider";
    s.buildVersion = "bench-1";
    s.level = static_cast<int>(i % t.replays.size()) + 1;
    s.bike = 1;
    s.clockSteps = clockOf(r);
    s.replay = r;
    bodies.push_back(board::encodeSubmission(s));
  }
  int verified = 0, rejected = 0;
  double wall = 0;
  std::vector<double> delays;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::atomic<int> next{0}, refused{0}, retries{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&] {
        httplib::Client client("127.0.0.1", port);
        for (int i; (i = next++) < kBurst;) {
          const std::string& b = bodies[static_cast<std::size_t>(i)];
          const httplib::Headers h = {{tc::sdk::wire::kGameKeyHeader, kGameKey},
                                      {tc::sdk::wire::kSignatureHeader, tc::sdk::wire::sign(kSecret, b)}};
          // As the game does: a refused connection or a 429 is sent again a little later.
          bool taken = false;
          for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
            const auto res = client.Post(board::kRunsPath, h, b, "application/json");
            taken = res && res->status == 202;
            if (!taken) {
              ++retries;
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
          }
          if (!taken) ++refused;
        }
      });
    for (auto& c : clients) c.join();
    SQLite::Database read(db.string(), SQLite::OPEN_READONLY, 5000);
    while (read.execAndGet("SELECT COUNT(*) FROM lb_jobs").getInt() > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    SQLite::Statement q(read, "SELECT state, decided_ms - received_ms FROM lb_runs");
    while (q.executeStep()) {
      (q.getColumn(0).getString() == "verified" ? verified : rejected)++;
      delays.push_back(static_cast<double>(q.getColumn(1).getInt64()) / 1000.0);
    }
    state.SetIterationTime(wall);
    state.counters["sent_again"] = retries.load();
    if (refused) state.SkipWithError((std::to_string(refused.load()) + " submissions refused").c_str());
  }
  ::kill(server.pid, SIGTERM);
  tc::test::reap(server.pid);
  ::close(server.out);
  std::sort(delays.begin(), delays.end());
  state.counters["workers"] = cores;
  state.counters["verified"] = verified;
  state.counters["rejected"] = rejected;
  state.counters["verified_per_s_per_core"] = verified / wall / cores;
  state.counters["delay_s_p50"] = delays.empty() ? 0 : delays[delays.size() / 2];
  state.counters["delay_s_max"] = delays.empty() ? 0 : delays.back();
  if (rejected) state.SkipWithError((std::to_string(rejected) + " runs rejected").c_str());
}
BENCHMARK(BM_Burst500)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
