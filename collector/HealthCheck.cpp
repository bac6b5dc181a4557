/*
 * Turns a ping of the store into a health answer: check() maps a normal return to 200 and an
 * exception to 503, and mount() sends the result as JSON.
 */
#include "collector/HealthCheck.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace tc::collector {

HealthCheck::Answer HealthCheck::check(EventStore& store) {
  try {
    store.ping();
    return {200, R"({"status":"ok"})"};
  } catch (const std::exception& e) {
    return {503, nlohmann::json{{"status", "unavailable"}, {"error", e.what()}}.dump()};
  }
}

void HealthCheck::mount(httplib::Server& server, EventStore& store) {
  // Holds a reference, so the store must outlive the server.
  server.Get(kPath, [&store](const httplib::Request&, httplib::Response& res) {
    const Answer a = check(store);
    res.status = a.status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(a.body, "application/json");
  });
}

}  // namespace tc::collector
