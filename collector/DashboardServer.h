#pragma once

#include <httplib.h>

#include <string>

#include "collector/Dashboard.h"
#include "collector/HttpListener.h"

namespace tc::collector {

/// The dashboard on a listener of its own, apart from the uploads' one: games reach the collector
/// from anywhere, while the dashboard stays on loopback unless told otherwise.
class DashboardServer : public HttpListener {
 public:
  DashboardServer(EventStore& store, std::string token, std::string chartLibrary);
  ~DashboardServer();
  DashboardServer(const DashboardServer&) = delete;
  DashboardServer& operator=(const DashboardServer&) = delete;

 private:
  Dashboard dashboard_;
};

}  // namespace tc::collector
