#include "collector/StoreFactory.h"

#include "collector/SqliteEventStore.h"

namespace tc::collector {

bool isPostgresUrl(const std::string& url) {
  return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::unique_ptr<EventStore> openEventStore(const std::string& url) {
  if (url.empty()) throw StoreError("no database given");
  if (isPostgresUrl(url)) throw StoreError("this collector was built without PostgreSQL support");
  return std::make_unique<SqliteEventStore>(url);
}

}  // namespace tc::collector
