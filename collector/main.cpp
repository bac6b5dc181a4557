// throttle-collector: the server end of the game's analytics uploads.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "collector/CollectorOptions.h"
#include "collector/CollectorServer.h"
#include "collector/DashboardServer.h"
#include "collector/StoreFactory.h"

using namespace tc::collector;

namespace {

/// Raw events deleted a transaction by the retention setting.
constexpr int kRetentionBatch = 5000;

std::string shown(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

/// The chart library's script, read once: the dashboard serves it from memory.
std::string readChartLibrary() {
  const auto path = Dashboard::findChartLibrary();
  if (path.empty()) {
    std::cerr
        << "throttle-collector: the chart library (package libjs-chart.js) is not installed: the dashboard "
           "shows its figures without charts\n";
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  int status = kExitOk;
  const auto options = parseCollectorOptions(argc, argv, status);
  if (!options) return status;

  KeyRing keys;
  try {
    keys = KeyRing::load(options->keysFile);
  } catch (const std::exception& e) {
    std::cerr << "throttle-collector: " << e.what() << "\n";
    return kExitKeys;
  }
  std::unique_ptr<EventStore> store;
  try {
    store = openEventStore(options->db);
  } catch (const std::exception& e) {
    std::cerr << "throttle-collector: " << e.what() << "\n";
    return kExitStore;
  }

  // SIGINT and SIGTERM stop the server from a thread of their own; the server's threads inherit
  // the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  CollectorLimits limits;
  limits.maxInFlight = options->maxInFlight;
  CollectorServer server(*store, std::move(keys), limits);
  std::mutex logMutex;
  server.setLogSink([&](const std::string& line) {
    std::lock_guard lk(logMutex);
    std::cerr << "throttle-collector: " << line << "\n";
  });
  int port = 0;
  try {
    port = server.bind(options->host, options->port);
  } catch (const std::exception& e) {
    std::cerr << "throttle-collector: " << e.what() << "\n";
    return kExitListen;
  }
  std::unique_ptr<DashboardServer> dashboard;
  int dashboardPort = 0;
  if (!options->dashboardToken.empty()) {
    dashboard = std::make_unique<DashboardServer>(*store, options->dashboardToken, readChartLibrary());
    try {
      dashboardPort = dashboard->bind(options->dashboardHost, options->dashboardPort);
    } catch (const std::exception& e) {
      std::cerr << "throttle-collector: dashboard: " << e.what() << "\n";
      return kExitListen;
    }
  }
  std::cout << "throttle-collector: listening on http://" << shown(options->host) << ":" << port
            << tc::sdk::wire::kCollectPath << std::endl;
  if (dashboard) {
    // The token is not printed: whoever started the collector has it.
    std::cout << "throttle-collector: dashboard on http://" << shown(options->dashboardHost) << ":"
              << dashboardPort << "/?token=..." << std::endl;
  }
  std::thread dashboardThread;
  std::atomic<bool> dashboardDone{false};
  if (dashboard) {
    dashboardThread = std::thread([&] {
      dashboard->run();
      dashboardDone = true;
    });
  }

  // The retention setting: old raw events go a few thousand at a time, each batch a short
  // transaction of its own, so uploads are stored between them; then once an hour.
  std::mutex retentionMutex;
  std::condition_variable retentionWake;
  bool stopping = false;
  std::thread retention;
  if (options->keepDays > 0) {
    retention = std::thread([&, keepDays = options->keepDays] {
      std::unique_lock lk(retentionMutex);
      while (!stopping) {
        lk.unlock();
        std::int64_t deleted = 0;
        try {
          const std::int64_t cutoff = std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count() -
                                      static_cast<std::int64_t>(keepDays) * 86400;
          for (std::int64_t n = 0; (n = store->deleteReceivedBefore(cutoff, kRetentionBatch)) > 0;) {
            deleted += n;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard stop(retentionMutex);
            if (stopping) break;
          }
        } catch (const std::exception& e) {
          std::lock_guard log(logMutex);
          std::cerr << "throttle-collector: retention: " << e.what() << "\n";
        }
        if (deleted > 0) {
          std::lock_guard log(logMutex);
          std::cerr << "throttle-collector: retention: deleted " << deleted << " events older than "
                    << keepDays << " days\n";
        }
        lk.lock();
        retentionWake.wait_for(lk, std::chrono::hours(1), [&] { return stopping; });
      }
    });
  }

  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    if (dashboard) dashboard->stop();
  });
  server.run();
  // Woken by a signal, or the server stopped on its own: make sure the waiting thread ends.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  if (dashboard) {
    // A stop that comes before the dashboard's thread has started serving does nothing: repeat it.
    while (!dashboardDone) {
      dashboard->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    dashboardThread.join();
  }
  if (retention.joinable()) {
    {
      std::lock_guard lk(retentionMutex);
      stopping = true;
    }
    retentionWake.notify_all();
    retention.join();
  }
  std::cerr << "throttle-collector: stopped after " << server.accepted() << " batches stored, "
            << server.refused() << " refused\n";
  return kExitOk;
}
