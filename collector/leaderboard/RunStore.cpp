/*
 * Picks the store by the prefix of `db`: rfind from position 0 can match only at the start, and
 * any other string goes to SQLite.
 */
#include "collector/leaderboard/RunStore.h"

#include "collector/leaderboard/PostgresRunStore.h"
#include "collector/leaderboard/SqliteRunStore.h"

namespace tc::collector::leaderboard {

std::unique_ptr<RunStore> openRunStore(const std::string& db) {
  if (db.rfind("postgres://", 0) == 0 || db.rfind("postgresql://", 0) == 0)
    return std::make_unique<PostgresRunStore>(db);
  return std::make_unique<SqliteRunStore>(db);
}

}  // namespace tc::collector::leaderboard
