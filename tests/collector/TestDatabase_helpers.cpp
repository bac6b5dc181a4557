/*
 * Gives each test its own database address, either a new database on the shared PostgreSQL server
 * or a file path in a new temporary folder, and leaves the address empty with a reason when there
 * is no server.
 */
#include <unistd.h>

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
  std::string pattern = (std::filesystem::temp_directory_path() / "tc-db-XXXXXX").string();
  // mkdtemp writes the real folder name over the X characters, so pattern is the actual path
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  folder_ = pattern;
  url_ = (folder_ / "events.db").string();
}

TestDatabase::~TestDatabase() {
  std::error_code ec;
  // The folder is set only for SQLite. The error_code overload keeps a failed removal from
  // throwing out of the destructor.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

}  // namespace tc::test
