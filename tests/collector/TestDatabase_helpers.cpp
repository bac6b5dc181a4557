/*
 * Provides either a new database on the shared PostgreSQL server or a file path in a temporary
 * folder; without a server the address stays empty.
 */
#include "tests/collector/PostgresServer.h"
#include "tests/collector/TestDatabase.h"

namespace tc::test {

TestDatabase::TestDatabase(StoreKind kind) {
  if (kind == StoreKind::Postgres) {
    PostgresServer* server = PostgresServer::shared();
    if (!server) {
      skipReason_ = PostgresServer::unavailableReason();
      return;
    }
    url_ = server->createDatabase();
    return;
  }
  folder_.emplace("tc-db");
  url_ = (*folder_ / "events.db").string();
}

TestDatabase::~TestDatabase() = default;

}  // namespace tc::test
