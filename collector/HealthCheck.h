#pragma once

#include <string>

#include "collector/EventStore.h"

namespace httplib {
class Server;
}

namespace tc::collector {

/// GET /healthz on a listener: 200 {"status":"ok"} when the store answers a query now, else 503
/// {"status":"unavailable","error":...} (a load balancer takes the instance out). Needs no token
/// and tells nothing of the data.
class HealthCheck {
 public:
  static constexpr char kPath[] = "/healthz";
  struct Answer {
    int status;
    std::string body;
  };
  static Answer check(EventStore& store);
  static void mount(httplib::Server& server, EventStore& store);
};

}  // namespace tc::collector
