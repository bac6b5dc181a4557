/*
 * Turns a database address into an open store, choosing the backend by prefix.
 */
#include "collector/StoreFactory.h"

#include "collector/PostgresEventStore.h"
#include "collector/SqliteEventStore.h"

namespace tc::collector {

bool isPostgresUrl(const std::string& url) {
  // Searching back from position 0 matches only a prefix, case-sensitively.
  return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::unique_ptr<EventStore> openEventStore(const std::string& url) {
  // Otherwise an empty address would reach SQLite as a path.
  if (url.empty()) throw StoreError("no database given");
  if (isPostgresUrl(url)) return std::make_unique<PostgresEventStore>(url);
  return std::make_unique<SqliteEventStore>(url);
}

}  // namespace tc::collector
