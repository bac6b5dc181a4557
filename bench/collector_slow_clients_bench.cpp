// Uploads per second the collector (SQLite) takes from four well-behaved clients, clean, and
// beside 300 connections that send nothing and 50 that drip one byte every 3 s, all from other
// loopback addresses: the hostile figure stands beside the clean one of the same run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "collector/CollectorServer.h"
#include "collector/KeyRing.h"
#include "collector/SqliteEventStore.h"
#include "platform/wire/AnalyticsWire.h"

namespace {

using namespace tc::collector;
namespace wire = tc::sdk::wire;
namespace fs = std::filesystem;

constexpr char kGameKey[] = "bench-game";
constexpr char kSecret[] = "bench-secret";
constexpr int kClients = 4;
constexpr int kUploadsPerClient = 25;

std::atomic<long> nextBatch{0};

std::string freshBatch() {
  const std::string prefix = "s" + std::to_string(nextBatch++) + "-";
  std::vector<std::string> encoded;
  for (int i = 0; i < 10; ++i) {
    wire::Event e;
    e.id = prefix + std::to_string(i);
    e.sessionId = "bench";
    e.category = "design";
    e.clientTs = 1798070400;
    e.eventId = "Bench:event:1";
    encoded.push_back(wire::encodeEvent(e));
  }
  return wire::encodeBatch({encoded.begin(), encoded.end()});
}

int connectFrom(const char* from, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &local.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void BM_UploadsBesideSlowClients(benchmark::State& state) {
  const bool hostile = state.range(0) != 0;
  char dirName[] = "/tmp/tc-slow-bench-XXXXXX";
  const fs::path dir = ::mkdtemp(dirName);
  SqliteEventStore store(dir / "events.sqlite");
  CollectorServer server(store,
                         KeyRing::parse(std::string("{\"") + kGameKey + "\":\"" + kSecret + "\"}", "bench"));
  const int port = server.bind("127.0.0.1", 0);
  std::thread serving([&] { server.run(); });
  std::vector<int> idle, drip;
  std::atomic<bool> stop{false};
  std::thread dripper;
  if (hostile) {
    // They reconnect when closed, as an attacker would.
    for (int i = 0; i < 300; ++i) idle.push_back(connectFrom("127.0.0.2", port));
    for (int i = 0; i < 50; ++i) drip.push_back(connectFrom("127.0.0.3", port));
    dripper = std::thread([&] {
      while (!stop) {
        for (int& fd : drip) {
          if (fd < 0 || ::send(fd, "P", 1, MSG_NOSIGNAL) != 1) {
            if (fd >= 0) ::close(fd);
            fd = connectFrom("127.0.0.3", port);
          }
        }
        for (int t = 0; t < 30 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  std::atomic<long> ok{0}, failed{0};
  for (auto _ : state) {
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30, 0);
        for (int i = 0; i < kUploadsPerClient; ++i) {
          const std::string body = freshBatch();
          const auto res = client.Post(
              wire::kCollectPath,
              {{wire::kGameKeyHeader, kGameKey}, {wire::kSignatureHeader, wire::sign(kSecret, body)}}, body,
              wire::kContentType);
          (res && res->status == 200 ? ok : failed)++;
        }
      });
    }
    for (auto& t : clients) t.join();
  }
  stop = true;
  if (dripper.joinable()) dripper.join();
  for (int fd : idle)
    if (fd >= 0) ::close(fd);
  for (int fd : drip)
    if (fd >= 0) ::close(fd);
  server.stop();
  serving.join();
  state.counters["uploads_per_s"] = benchmark::Counter(static_cast<double>(ok), benchmark::Counter::kIsRate);
  state.counters["failed"] = static_cast<double>(failed);
  state.counters["refused_connections"] = static_cast<double>(server.refusedConnections());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_UploadsBesideSlowClients)
    ->ArgName("hostile")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
