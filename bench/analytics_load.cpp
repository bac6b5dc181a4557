// The dashboard at scale: fills a store with a generated game's events (tests/collector/
// SyntheticLoad.h: 50 k installs over 60 days by default), reporting the ingest rate through
// EventStore::store (batches of at most 50, as uploads arrive; several writers on PostgreSQL),
// then times every dashboard query over the whole span and over its last week, beside a floor
// measured in the same run: SELECT COUNT(*) over the raw events table.
//
//   analytics_load [--store sqlite|postgres|both] [--sqlite-events N] [--postgres-events N]
//                  [--installs N] [--days N] [--writers N] [--keep-sqlite FILE] [--report FILE]
//
// The PostgreSQL server is a throwaway one of the tests' kind (unix socket only), with fsync on.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collector/DashboardQueries.h"
#include "collector/StoreFactory.h"
#include "tests/collector/PostgresServer.h"
#include "tests/collector/SyntheticLoad.h"

namespace {

using namespace tc::collector;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Defaults give PostgreSQL ten times SQLite's events. `writers` reaches only the PostgreSQL run,
// and an empty `keepSqlite` means a temporary database that is deleted after the run.
struct Options {
  std::string store = "both";
  std::int64_t sqliteEvents = 1'000'000, postgresEvents = 10'000'000;
  int installs = 50000, days = 60, writers = 4;
  std::string keepSqlite, report;
};

/// Fills `store` from the generator on `writers` threads; returns {events, seconds}.
std::pair<std::int64_t, double> fill(EventStore& store, const test::SyntheticLoad& load, int writers) {
  // One mutex guards `queue`, `done` and `failure`. `more` wakes writers when there is a batch or
  // the end has come; `room` wakes the generator when a slot frees up.
  std::mutex m;
  std::condition_variable more, room;
  std::deque<StoredBatch> queue;
  bool done = false;
  std::string failure;
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int i = 0; i < writers; ++i) {
    threads.emplace_back([&] {
      for (;;) {
        StoredBatch b;
        {
          std::unique_lock lk(m);
          more.wait(lk, [&] { return done || !queue.empty(); });
          // An empty queue after the wait means `done` is set. Testing the queue rather than
          // `done` lets writers drain what is still queued before they leave.
          if (queue.empty()) return;
          b = std::move(queue.front());
          queue.pop_front();
        }
        room.notify_one();
        // Storing happens outside the lock, so writers overlap in the store and the generator can
        // go on queueing. An exception must be caught here, since one escaping a thread would
        // terminate the process.
        try {
          store.store(b);
        } catch (const std::exception& e) {
          // A full disk, typically: stop filling, and say so.
          std::lock_guard lk(m);
          // Only the first failure is kept. Clearing the queue makes the other writers leave at
          // their next wait, and waking `room` frees a generator blocked on a full queue.
          if (failure.empty()) failure = e.what();
          done = true;
          queue.clear();
          more.notify_all();
          room.notify_all();
          return;
        }
      }
    });
  }
  std::int64_t lastReport = 0;
  const std::int64_t made = test::generateLoad(load, [&](StoredBatch&& b) {
    std::unique_lock lk(m);
    // Bounds memory when generation outruns storing: at most 512 batches wait, which at 50 events
    // each is 25,600 events.
    room.wait(lk, [&] { return done || queue.size() < 512; });
    // After a failure the remaining batches are dropped here, while the generator still runs to
    // its end.
    if (done) return;
    queue.push_back(std::move(b));
    more.notify_one();
  });
  {
    // Set under the mutex, so that a writer cannot test the condition, miss the change and then
    // sleep through the notification.
    std::lock_guard lk(m);
    done = true;
  }
  more.notify_all();
  // The threads use this function's locals by reference, so they must end before it returns; after
  // the joins `failure` can be read without the lock.
  for (auto& t : threads) t.join();
  (void)lastReport;
  if (!failure.empty()) throw StoreError("the fill stopped: " + failure);
  // Taken after the joins, so the time includes draining the queue: 1,000,000 events in 50,000 ms
  // is 50 s, reported as 20,000 events/s.
  return {made, msSince(start) / 1000.0};
}

/// The slowest of `runs` timings of `f`, in milliseconds.
template <typename F>
double slowest(int runs, F&& f) {
  double worst = 0;
  for (int i = 0; i < runs; ++i) {
    const auto t = Clock::now();
    f();
    worst = std::max(worst, msSince(t));
  }
  return worst;
}

// Fills the store first, then times the queries against the full data, appending Markdown to
// `report` while progress goes to stderr. An exception from the fill passes through, leaving this
// store's section unwritten.
void measure(const std::string& name, EventStore& store, const test::SyntheticLoad& load, int writers,
             double targetMs, std::ostream& report) {
  std::cerr << name << ": generating and storing about " << load.events << " events...\n";
  const auto [events, seconds] = fill(store, load, writers);
  const std::int64_t kept = store.eventCount({});
  report << "\n### " << name << "\n\n"
         << events << " events generated (" << load.installs << " installs over " << load.days << " days), "
         << kept << " kept; ingest " << static_cast<long long>(events / seconds) << " events/s (" << writers
         << " writer" << (writers > 1 ? "s" : "") << ", batches of at most 50, "
         << static_cast<long long>(seconds) << " s in all).\n\n";
  // Timed like the queries, as the worst of three runs, so the columns compare like with like.
  const double floor = slowest(3, [&] { store.read("SELECT COUNT(*) FROM events", {}); });
  DashboardFilter all, week;
  // Both ends are inclusive: with 60 days the offsets from `firstDay` run from 53 to 59, seven
  // days in all.
  week.fromDay = load.firstDay + load.days - 7;
  week.toDay = load.firstDay + load.days - 1;
  report << "| query | all " << load.days
         << " days, ms | last 7 days, ms | floor: COUNT(*) of events, ms | target |\n"
         << "|---|---:|---:|---:|---|\n";
  char line[256];
  double worst = 0;
  for (const auto& chart : DashboardQueries::charts()) {
    const double a = slowest(3, [&] { DashboardQueries::chart(store, chart, all); });
    const double w = slowest(3, [&] { DashboardQueries::chart(store, chart, week); });
    worst = std::max({worst, a, w});
    std::snprintf(line, sizeof line, "| %s | %.1f | %.1f | %.1f | <= %.0f ms |\n", chart.c_str(), a, w, floor,
                  targetMs);
    report << line;
  }
  // Gets its own row but does not enter `worst`, which covers the charts alone.
  const double choices = slowest(3, [&] { DashboardQueries::choices(store, all); });
  std::snprintf(line, sizeof line, "| filters (the page's choices) | %.1f | | %.1f | <= %.0f ms |\n", choices,
                floor, targetMs);
  report << line;
  std::snprintf(line, sizeof line, "\nSlowest chart query: %.1f ms (target %.0f ms): %s.\n", worst, targetMs,
                worst <= targetMs ? "within the target" : "OVER THE TARGET");
  report << line;
  std::cerr << name << " done\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following argument and advances the loop's `i` past it, so a value is not parsed
    // again as an option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    // `--writers` is raised to at least 1: with none, nothing would empty the queue and the
    // generator would block once it held 512 batches.
    if (a == "--store")
      o.store = value();
    else if (a == "--sqlite-events")
      o.sqliteEvents = std::stoll(value());
    else if (a == "--postgres-events")
      o.postgresEvents = std::stoll(value());
    else if (a == "--installs")
      o.installs = std::stoi(value());
    else if (a == "--days")
      o.days = std::stoi(value());
    else if (a == "--writers")
      o.writers = std::max(1, std::stoi(value()));
    else if (a == "--keep-sqlite")
      o.keepSqlite = value();
    else if (a == "--report")
      o.report = value();
    else if (a.rfind("--benchmark", 0) == 0)
      continue;  // bench/run's flags: not a Google Benchmark
    else {
      std::cerr << "unknown option " << a << " (see the top of bench/analytics_load.cpp)\n";
      return 2;
    }
  }
  // Collected in memory and printed at the end, so a run that fails prints no partial report.
  std::ostringstream report;
  unsigned cores = std::thread::hardware_concurrency();
  report << "Machine: " << cores << " cores.\n";
  try {
    if (o.store == "sqlite" || o.store == "both") {
      const fs::path file =
          o.keepSqlite.empty()
              ? fs::temp_directory_path() / ("analytics_load_" + std::to_string(::getpid()) + ".db")
              : fs::path(o.keepSqlite);
      // Clears leftovers first, since old events would distort the counts and timings. This also
      // deletes an existing file named by `--keep-sqlite`.
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
      {
        // The inner scope destroys the store before its files are removed below.
        auto store = openEventStore(file.string());
        test::SyntheticLoad load;
        load.installs = o.installs;
        load.days = o.days;
        load.events = o.sqliteEvents;
        measure("SQLite", *store, load, 1, 2000, report);
      }
      if (o.keepSqlite.empty())
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    }
    if (o.store == "postgres" || o.store == "both") {
      // Declared outside the store's scope, so the server outlives the store that uses it. When no
      // server can start, the report says why and the run still counts as a success.
      auto server = tc::test::PostgresServer::startNew(true);
      if (!server) {
        report << "\nPostgreSQL: not run: " << tc::test::PostgresServer::unavailableReason() << "\n";
      } else {
        auto store = openEventStore(server->createDatabase());
        test::SyntheticLoad load;
        load.installs = o.installs;
        load.days = o.days;
        load.events = o.postgresEvents;
        measure("PostgreSQL", *store, load, o.writers, 1000, report);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "analytics_load: " << e.what() << "\n";
    return 1;
  }
  std::cout << report.str();
  if (!o.report.empty()) std::ofstream(o.report) << report.str();
  // Missing a latency target shows only in the report; the exit status stays 0.
  return 0;
}
