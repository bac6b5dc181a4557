/*
 * Holds the ordered list of schema changes and works out which of them a database still lacks. A
 * store passes the version it read from schema_version to migrationsAfter() and runs the
 * statements of what comes back. The SQLite store applies only the first one due, commits it with
 * the new version number and asks again, so an interrupted upgrade resumes at the last committed
 * step. The list is built once and handed out by reference or pointer, so it must stay unchanged
 * while the program runs.
 */
#include "collector/Schema.h"

#include <stdexcept>

namespace tc::collector {

// Order matters inside version 3: the new columns and tables come first, then the INSERT ...
// SELECT statements that fill daily_counts from events already stored. Those inserts name no
// columns, so their values must follow the table's own order: game_key, build_version, day,
// metric, k1, k2, k3, n. The build version is '' because the column is NOT NULL and old events
// have none. GROUP BY 1, 3, 5 counts positions in the select list, here game, day and k1. A
// client_ts of 172800 gives day 172800 / 86400 = 2.
const std::vector<Migration>& schemaMigrations() {
  // A function-local static is built on the first call, and C++ makes that safe when several
  // threads call at once.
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
      {3,
       "players, sessions, failures, ads and errors: new event fields and the dashboard's rollups",
       {{"ALTER TABLE events ADD COLUMN install_id TEXT", ""},
        {"ALTER TABLE events ADD COLUMN build_version TEXT", ""},
        {"ALTER TABLE events ADD COLUMN platform TEXT", ""},
        {"ALTER TABLE events ADD COLUMN reason TEXT", ""},
        {"ALTER TABLE events ADD COLUMN kind TEXT", ""},
        {"ALTER TABLE events ADD COLUMN detail TEXT", ""},
        // The retention setting deletes by the time of receipt.
        {"CREATE INDEX events_received ON events (received_at)", ""},
        {"CREATE TABLE daily_counts ("
         " game_key TEXT NOT NULL, build_version TEXT NOT NULL, day BIGINT NOT NULL, metric TEXT NOT NULL,"
         " k1 TEXT NOT NULL, k2 TEXT NOT NULL, k3 TEXT NOT NULL, n BIGINT NOT NULL,"
         " PRIMARY KEY (game_key, build_version, day, metric, k1, k2, k3))",
         ""},
        {"CREATE INDEX daily_counts_metric ON daily_counts (metric, day)", ""},
        {"CREATE TABLE daily_players ("
         " game_key TEXT NOT NULL, install_id TEXT NOT NULL, day BIGINT NOT NULL, build_version TEXT NOT "
         "NULL,"
         " PRIMARY KEY (game_key, install_id, day, build_version))",
         ""},
        {"CREATE INDEX daily_players_day ON daily_players (day, game_key, build_version, install_id)", ""},
        {"CREATE TABLE installs ("
         " game_key TEXT NOT NULL, install_id TEXT NOT NULL, first_day BIGINT NOT NULL,"
         " build_version TEXT NOT NULL, PRIMARY KEY (game_key, install_id))",
         ""},
        {"CREATE INDEX installs_first_day ON installs (first_day)", ""},
        {"CREATE TABLE level_players ("
         " game_key TEXT NOT NULL, install_id TEXT NOT NULL, level BIGINT NOT NULL, status TEXT NOT NULL,"
         " first_day BIGINT NOT NULL, build_version TEXT NOT NULL,"
         " PRIMARY KEY (game_key, install_id, level, status))",
         ""},
        {"CREATE INDEX level_players_first_day ON level_players (first_day, level, status)", ""},
        // Events stored before this version count in the rollups they can fill (they carry no
        // install id, so no player figures).
        {"INSERT INTO daily_counts SELECT game_key, '', client_ts / 86400, 'design', event_id, '', '', "
         "COUNT(*)"
         " FROM events WHERE category = 'design' AND event_id IS NOT NULL GROUP BY 1, 3, 5",
         ""},
        {"INSERT INTO daily_counts SELECT game_key, '', client_ts / 86400, 'ad', COALESCE(ad_sdk_name, ''),"
         " COALESCE(ad_type, ''), COALESCE(action, ''), COUNT(*) FROM events WHERE category = 'ad'"
         " GROUP BY 1, 3, 5, 6, 7",
         ""},
        {"INSERT INTO daily_counts SELECT game_key, '', client_ts / 86400, 'fail_reason', CAST(score AS "
         "TEXT),"
         " 'unknown', '', COUNT(*) FROM events WHERE category = 'progression' AND status = 'fail'"
         " AND score IS NOT NULL GROUP BY 1, 3, 5",
         ""},
        {"INSERT INTO daily_counts SELECT game_key, '', client_ts / 86400, 'sessions', '', '', '',"
         " COUNT(DISTINCT session_id) FROM events GROUP BY 1, 3",
         ""}}},
  };
  return migrations;
}

// Relies on the list being non-empty and its last entry having the highest version, so a new
// migration must be appended.
int latestSchemaVersion() {
  return schemaMigrations().back().version;
}

// With versions 1 to 3 known, a database at 1 gets 2 and 3, one at 3 gets an empty list, and one
// at 4 throws.
std::vector<const Migration*> migrationsAfter(int current) {
  // Without this check a newer database would yield an empty list and pass for up to date.
  if (current > latestSchemaVersion()) {
    throw std::runtime_error("the database has schema version " + std::to_string(current) +
                             ", newer than this collector knows (" + std::to_string(latestSchemaVersion()) +
                             "); it is left untouched");
  }
  // A negative version would otherwise select every migration, as if the database were empty.
  if (current < 0)
    throw std::runtime_error("the database has an invalid schema version " + std::to_string(current));
  // The pointers refer into the static list, so they stay valid after the return and the caller
  // must not delete them.
  std::vector<const Migration*> due;
  for (const auto& m : schemaMigrations())
    if (m.version > current) due.push_back(&m);
  return due;
}

}  // namespace tc::collector
