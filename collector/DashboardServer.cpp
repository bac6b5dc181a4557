#include "collector/DashboardServer.h"

#include "collector/HealthCheck.h"

namespace tc::collector {

// A few readers at once: the page's four requests run side by side.
DashboardServer::DashboardServer(EventStore& store, std::string token, std::string chartLibrary)
    : HttpListener(4, 64 * 1024), dashboard_(store, std::move(token), std::move(chartLibrary)) {
  dashboard_.mount(http_);
  HealthCheck::mount(http_, store);
}

DashboardServer::~DashboardServer() {
  stop();
}

}  // namespace tc::collector
