// The dashboard's read side on SQLite.
#include "collector/SqliteEventStore.h"

namespace tc::collector {

std::vector<LevelFunnel> SqliteEventStore::funnel(const Scope&) {
  return {};
}

std::vector<DesignCount> SqliteEventStore::designEvents(const Scope&) {
  return {};
}

std::vector<AdCounts> SqliteEventStore::adEvents(const Scope&) {
  return {};
}

std::vector<SessionsOnDay> SqliteEventStore::sessionsPerDay(const Scope&) {
  return {};
}

}  // namespace tc::collector
