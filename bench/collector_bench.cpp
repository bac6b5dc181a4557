// Batches per second the collector stores, through HTTP (signed uploads as the game sends them,
// checked, decoded and stored) beside the floor of the same inserts done directly on the store,
// on SQLite and on PostgreSQL. Every batch holds the most events the wire format allows, all new;
// a few clients upload at once, as players do. The PostgreSQL server is started by the benchmark
// (with fsync on, as SQLite's synchronous=FULL: both acknowledge only what survives a power cut).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collector/CollectorServer.h"
#include "collector/KeyRing.h"
#include "collector/StoreFactory.h"
#include "platform/wire/AnalyticsWire.h"
#include "support/TempDir.h"
#include "tests/collector/PostgresServer.h"

namespace {

using namespace tc::collector;
namespace wire = tc::sdk::wire;
namespace fs = std::filesystem;

constexpr char kGameKey[] = "bench-game";
constexpr char kSecret[] = "bench-secret";
constexpr int kClients = 4;
constexpr int kBatchesPerClient = 8;  // per benchmark iteration

enum class Kind { Sqlite, Postgres };

std::atomic<long> nextBatch{0};

/// A batch of the game's usual mix (progression and design events), ids never used before.
std::vector<wire::Event> freshEvents() {
  const std::string prefix = "b" + std::to_string(nextBatch++) + "-";
  std::vector<wire::Event> events;
  for (std::size_t i = 0; i < wire::kMaxBatchEvents; ++i) {
    wire::Event e;
    e.id = prefix + std::to_string(i);
    e.sessionId = "bench-session";
    e.clientTs = 1798070400 + static_cast<std::int64_t>(i);
    if (i % 2) {
      e.category = "progression";
      e.status = i % 4 == 1 ? "start" : "complete";
      e.progression1 = "GamePlay";
      e.progression2 = "Level";
      e.score = static_cast<std::int64_t>(i % 20 + 1);
    } else {
      e.category = "design";
      e.eventId = "LevelComplete:levelNumber:" + std::to_string(i % 20 + 1);
    }
    events.push_back(e);
  }
  return events;
}

std::string body(const std::vector<wire::Event>& events) {
  std::vector<std::string> encoded;
  for (const auto& e : events) encoded.push_back(wire::encodeEvent(e));
  return wire::encodeBatch({encoded.begin(), encoded.end()});
}

StoredBatch stored(const std::vector<wire::Event>& events) {
  StoredBatch b{kGameKey, 1798070400, {}};
  for (const auto& e : events) {
    StoredEvent s;
    static_cast<wire::Event&>(s) = e;
    s.json = wire::encodeEvent(e);
    b.events.push_back(std::move(s));
  }
  return b;
}

/// A fresh database of `kind` for one benchmark; null with `why` when there is no server.
struct Database {
  tc::test::TempDir folder{"tc-collector-bench"};
  std::unique_ptr<tc::test::PostgresServer> server;
  std::string url, why;

  explicit Database(Kind kind) {
    if (kind == Kind::Sqlite) {
      url = (folder / "events.db").string();
      return;
    }
    server = tc::test::PostgresServer::startNew(true);
    if (!server) {
      why = "PostgreSQL not available: " + tc::test::PostgresServer::unavailableReason();
      return;
    }
    url = server->createDatabase();
  }
};

template <typename Upload>
void runClients(Upload&& upload, std::atomic<int>& failures) {
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      for (int i = 0; i < kBatchesPerClient; ++i) {
        if (!upload(c)) ++failures;
      }
    });
  }
  for (auto& t : clients) t.join();
}

using Clock = std::chrono::steady_clock;

/// Each iteration runs one round of uploads through HTTP and one round of the same inserts made
/// directly on the store, one after the other, so that both figures see the same machine: on a
/// shared disk the cost of a sync swings by several times within a minute.
void BM_StoreBatches(benchmark::State& state, Kind kind) {
  Database db(kind);
  if (db.url.empty()) return state.SkipWithError(db.why.c_str());
  auto store = openEventStore(db.url);
  CollectorServer server(*store,
                         KeyRing::parse(std::string("{\"") + kGameKey + "\":\"" + kSecret + "\"}", "bench"));
  const int port = server.bind("127.0.0.1", 0);
  std::thread serving([&] { server.run(); });
  // One kept-alive connection per client, as the game's uploader holds.
  std::vector<std::unique_ptr<httplib::Client>> connections;
  for (int c = 0; c < kClients; ++c) {
    connections.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    connections.back()->set_keep_alive(true);
    connections.back()->set_tcp_nodelay(true);  // as libcurl, the game's uploader, does
  }
  const auto upload = [&](int c) {
    const std::string b = body(freshEvents());
    const httplib::Headers h = {{wire::kGameKeyHeader, kGameKey},
                                {wire::kSignatureHeader, wire::sign(kSecret, b)}};
    const auto res =
        connections[static_cast<std::size_t>(c)]->Post(wire::kCollectPath, h, b, wire::kContentType);
    return res && res->status == 200;
  };
  // The same batch as an upload carries, built from the same events (no HTTP, no JSON decoding,
  // no signature).
  const auto insert = [&](int) {
    try {
      return store->store(stored(freshEvents())).size() == wire::kMaxBatchEvents;
    } catch (const std::exception&) {
      return false;
    }
  };
  std::atomic<int> failures{0};
  Clock::duration http{}, direct{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    runClients(upload, failures);
    http += Clock::now() - t0;
    t0 = Clock::now();
    runClients(insert, failures);
    direct += Clock::now() - t0;
  }
  server.stop();
  serving.join();
  if (failures > 0) state.SkipWithError((std::to_string(failures.load()) + " batches not stored").c_str());
  const double batches = static_cast<double>(state.iterations()) * kClients * kBatchesPerClient;
  const auto perSecond = [&](Clock::duration d) {
    return batches / std::chrono::duration<double>(d).count();
  };
  state.counters["http_batches_per_s"] = perSecond(http);
  state.counters["http_events_per_s"] = perSecond(http) * static_cast<double>(wire::kMaxBatchEvents);
  state.counters["direct_batches_per_s"] = perSecond(direct);
}

BENCHMARK_CAPTURE(BM_StoreBatches, sqlite, Kind::Sqlite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreBatches, postgres, Kind::Postgres)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
