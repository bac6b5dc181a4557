#pragma once
// Shared by the collector's tests: a collector served in-process on a free loopback port, signed
// uploads, and the suite that every store runs (instantiated per backend: a backend is a way to
// get the address of a fresh, empty database).
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "collector/CollectorServer.h"
#include "collector/EventStore.h"
#include "platform/wire/AnalyticsWire.h"
#include "support/TempDir.h"

namespace tc::collector::test {

inline constexpr char kGameKey[] = "tc-test-game";
inline constexpr char kSecret[] = "collector-test-secret";
inline constexpr char kOtherGameKey[] = "tc-other-game";
inline constexpr char kOtherSecret[] = "other-test-secret";

/// Both test games.
KeyRing testKeys();

/// A design event with this id (and `eventId` as its design id).
sdk::wire::Event designEvent(const std::string& id, const std::string& eventId = "Test:event:1");
/// The body of a batch of these events.
std::string batchBody(const std::vector<sdk::wire::Event>& events);
/// A batch of design events "<prefix>1" … "<prefix>n".
std::string designBatch(const std::string& prefix, int n);
/// A loopback port nothing listened on a moment ago (the system's choice of a free one).
int freePort();

/// A fresh temporary folder, removed afterwards.
using ScratchDir = tc::test::TempDir;

/// A CollectorServer on 127.0.0.1, a free port, serving on a thread of its own until destroyed.
class RunningCollector {
 public:
  explicit RunningCollector(EventStore& store, CollectorLimits limits = {});
  ~RunningCollector();

  int port() const { return port_; }
  CollectorServer& server() { return server_; }
  /// POST to the collect path with exactly these headers.
  httplib::Result post(const std::string& body, const httplib::Headers& headers);
  /// POST signed as the game of `gameKey` with `secret`.
  httplib::Result postSigned(const std::string& body, const std::string& gameKey = kGameKey,
                             const std::string& secret = kSecret);

 private:
  CollectorServer server_;
  int port_ = 0;
  std::thread thread_;
};

/// The headers the game's uploader sends.
httplib::Headers signedHeaders(const std::string& body, const std::string& gameKey = kGameKey,
                               const std::string& secret = kSecret);

/// A database for the suite: `freshUrl` returns the --db address of a new, empty database whose
/// files (if any) live under `scratch`.
struct StoreBackend {
  std::string name;
  std::function<std::string(const std::filesystem::path& scratch)> freshUrl;
};

inline void PrintTo(const StoreBackend& backend, std::ostream* os) {
  *os << backend.name;
}

/// Refusals, duplicates, restarts and concurrent uploads, run against each backend:
///   INSTANTIATE_TEST_SUITE_P(Name, CollectorStoreSuite, ::testing::Values(StoreBackend{…}),
///                            [](const auto& info) { return info.param.name; });
class CollectorStoreSuite : public ::testing::TestWithParam<StoreBackend> {
 protected:
  void SetUp() override;
  /// Opens the suite's database (again: a restart).
  std::unique_ptr<EventStore> open();

  ScratchDir scratch;
  std::string url;
};

}  // namespace tc::collector::test
