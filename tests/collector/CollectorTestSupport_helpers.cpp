/*
 * Runs a real collector inside the test process and makes the uploads that tests send it. Events
 * are encoded one by one, joined into a batch body, signed with a game's secret and posted to the
 * port the server bound. The default key and secret are one of the pairs testKeys gives that
 * server.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "collector/StoreFactory.h"
#include "tests/collector/CollectorTestSupport.h"

namespace tc::collector::test {

namespace wire = sdk::wire;

KeyRing testKeys() {
  return KeyRing::parse(nlohmann::json{{kGameKey, kSecret}, {kOtherGameKey, kOtherSecret}}.dump(),
                        "test keys");
}

wire::Event designEvent(const std::string& id, const std::string& eventId) {
  wire::Event e;
  e.id = id;
  e.sessionId = "test-session";
  e.category = "design";
  e.clientTs = 1766620800;  // 2025-12-25 00:00 UTC
  e.eventId = eventId;
  return e;
}

std::string batchBody(const std::vector<wire::Event>& events) {
  std::vector<std::string> encoded;
  for (const auto& e : events) encoded.push_back(wire::encodeEvent(e));
  // The views point into `encoded`, so they are taken only once it has stopped growing and are
  // used before it goes out of scope.
  return wire::encodeBatch(std::vector<std::string_view>(encoded.begin(), encoded.end()));
}

std::string designBatch(const std::string& prefix, int n) {
  std::vector<wire::Event> events;
  for (int i = 1; i <= n; ++i) events.push_back(designEvent(prefix + std::to_string(i)));
  return batchBody(events);
}

RunningCollector::RunningCollector(EventStore& store, CollectorLimits limits)
    : server_(store, testKeys(), limits) {
  // Binding comes before the thread starts, so port_ is set by the time the constructor returns;
  // the loop below then waits until the server is running.
  port_ = server_.bind("127.0.0.1", 0);
  thread_ = std::thread([this] { server_.run(); });
  while (!server_.http().is_running()) std::this_thread::yield();
}

RunningCollector::~RunningCollector() {
  // Stopping makes run() return; without it the join would wait forever.
  server_.stop();
  thread_.join();
}

httplib::Result RunningCollector::post(const std::string& body, const httplib::Headers& headers) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30, 0);
  return client.Post(wire::kCollectPath, headers, body, wire::kContentType);
}

httplib::Result RunningCollector::postSigned(const std::string& body, const std::string& gameKey,
                                             const std::string& secret) {
  return post(body, signedHeaders(body, gameKey, secret));
}

httplib::Headers signedHeaders(const std::string& body, const std::string& gameKey,
                               const std::string& secret) {
  return {{wire::kGameKeyHeader, gameKey}, {wire::kSignatureHeader, wire::sign(secret, body)}};
}

void CollectorStoreSuite::SetUp() {
  url = GetParam().freshUrl(scratch.path());
}

std::unique_ptr<EventStore> CollectorStoreSuite::open() {
  return openEventStore(url);
}

int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  // sin_port was left 0, so the system chose the port; getsockname wrote it back in network byte
  // order.
  return ntohs(addr.sin_port);
}

}  // namespace tc::collector::test
