// throttle-collector: the server end of the game's analytics uploads.
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "collector/CollectorOptions.h"
#include "collector/CollectorServer.h"
#include "collector/StoreFactory.h"

using namespace tc::collector;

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
  const std::string shownHost =
      options->host.find(':') != std::string::npos ? "[" + options->host + "]" : options->host;
  std::cout << "throttle-collector: listening on http://" << shownHost << ":" << port
            << tc::sdk::wire::kCollectPath << std::endl;

  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });
  server.run();
  // Woken by a signal, or the server stopped on its own: make sure the waiting thread ends.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::cerr << "throttle-collector: stopped after " << server.accepted() << " batches stored, "
            << server.refused() << " refused\n";
  return kExitOk;
}
