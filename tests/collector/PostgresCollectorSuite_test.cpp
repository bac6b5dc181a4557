// The collector's refusal, duplicate, saturation and restart suite on a real PostgreSQL server.
#include "tests/collector/CollectorTestSupport.h"
#include "tests/collector/PostgresServer.h"

namespace tc::collector::test {
namespace {

std::string freshPostgresDatabase(const std::filesystem::path&) {
  tc::test::PostgresServer* server = tc::test::PostgresServer::shared();
  if (!server) {
    // Recorded on the running test: gtest does not run a body after a SetUp that skipped.
    [] { GTEST_SKIP() << tc::test::PostgresServer::unavailableReason(); }();
    return {};
  }
  return server->createDatabase();
}

INSTANTIATE_TEST_SUITE_P(Postgres, CollectorStoreSuite,
                         ::testing::Values(StoreBackend{"Postgres", freshPostgresDatabase}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tc::collector::test
