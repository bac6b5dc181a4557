#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "collector/EventStore.h"

namespace tc::collector {

/// One statement with its values; the SQL is written for SQLite with `?1`, `?2`...; PostgreSQL's
/// form comes from postgresPlaceholders().
struct SqlCall {
  const char* sql;
  std::vector<SqlParam> params;
};

/// The rollup tables the dashboard reads instead of the raw events, kept up to date by store() in
/// the batch's own transaction (so a batch counts there exactly when its events are kept):
///   daily_counts   (game_key, build_version, day, metric, k1, k2, k3) -> n
///       metric "design" k1 event id; "sessions"; "session_length" k1 bucket; "fail_reason" k1
///       level, k2 reason code; "ad" k1 network, k2 format, k3 action; "error" k1 kind, k2 detail
///   daily_players  (game_key, install_id, day, build_version): who played on which day
///   installs       (game_key, install_id) -> first_day, build_version of that day
///   level_players  (game_key, install_id, level, status) -> first_day, build_version
/// `day` is the event's client time in whole days since 1970-01-01 UTC.
///
/// The calls come in one fixed order (table, then key): two transactions touching the same rows
/// lock them in the same order and never deadlock.
std::vector<SqlCall> rollupCalls(const std::string& gameKey, const std::vector<const StoredEvent*>& added);

/// The day of a Unix time, rounding down (also before 1970).
std::int64_t dayOf(std::int64_t unixSeconds);

/// The bucket label of a session length in seconds: "0-1 min", "1-5 min", "5-15 min", "15-30 min",
/// "30-60 min", "60+ min".
const char* sessionBucket(std::int64_t seconds);

/// `sql` with `?N` written as PostgreSQL's `$N`.
std::string postgresPlaceholders(const std::string& sql);

}  // namespace tc::collector
