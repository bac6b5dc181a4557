#pragma once

#include <httplib.h>

#include <string>

#include "collector/Dashboard.h"

namespace tc::collector {

/// The dashboard on a listener of its own, apart from the uploads' one: games reach the collector
/// from anywhere, while the dashboard stays on loopback unless told otherwise.
class DashboardServer {
 public:
  DashboardServer(EventStore& store, std::string token, std::string chartLibrary);
  ~DashboardServer();
  DashboardServer(const DashboardServer&) = delete;
  DashboardServer& operator=(const DashboardServer&) = delete;

  /// Binds `host`:`port` (0: a free port); returns the port. Throws std::runtime_error.
  int bind(const std::string& host, int port);
  /// Serves until stop(); call after bind().
  void run();
  void stop();

 private:
  Dashboard dashboard_;
  httplib::Server http_;
};

}  // namespace tc::collector
