/*
 * Holds the ordered list of schema migrations and works out which of them a database still lacks.
 * The caller passes the version its database records to migrationsAfter() and runs the returned
 * steps in order; an empty result means the schema is current.
 */
#include "collector/Schema.h"

#include <stdexcept>

namespace tc::collector {

const std::vector<Migration>& schemaMigrations() {
  // Built once on first use and kept until the program exits, which keeps the pointers handed out
  // by migrationsAfter() valid.
  static const std::vector<Migration> migrations = {
      {1,
       "events, one row per (game key, event id)",
       {{"CREATE TABLE events ("
         " game_key TEXT NOT NULL,"
         " id TEXT NOT NULL,"
         " session_id TEXT NOT NULL,"
         " category TEXT NOT NULL,"
         " client_ts BIGINT NOT NULL,"
         " received_at BIGINT NOT NULL,"
         " event_id TEXT,"
         " status TEXT,"
         " progression1 TEXT,"
         " progression2 TEXT,"
         " score BIGINT,"
         " action TEXT,"
         " ad_type TEXT,"
         " ad_sdk_name TEXT,"
         " placement TEXT,"
         " length BIGINT,"
         " body TEXT NOT NULL,"
         // The exactly-once key: every collector on the database inserts against it.
         " PRIMARY KEY (game_key, id))",
         ""}}},
      {2,
       "indexes for the dashboard's queries",
       {{"CREATE INDEX events_category ON events (category, game_key)", ""},
        {"CREATE INDEX events_session ON events (session_id, client_ts)", ""}}},
  };
  return migrations;
}

int latestSchemaVersion() {
  // Relies on the list being non-empty and in ascending order.
  return schemaMigrations().back().version;
}

std::vector<const Migration*> migrationsAfter(int current) {
  if (current > latestSchemaVersion()) {
    throw std::runtime_error("the database has schema version " + std::to_string(current) +
                             ", newer than this collector knows (" + std::to_string(latestSchemaVersion()) +
                             "); it is left untouched");
  }
  if (current < 0)
    throw std::runtime_error("the database has an invalid schema version " + std::to_string(current));
  std::vector<const Migration*> due;
  // With versions 1 and 2 in the list, a database at 0 gets both, one at 1 gets only the second,
  // and one at 2 gets none.
  for (const auto& m : schemaMigrations())
    if (m.version > current) due.push_back(&m);
  return due;
}

}  // namespace tc::collector
