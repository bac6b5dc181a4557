#pragma once

#include <string>

namespace tc::collector::dashboard_sql {

// The dashboard's queries where SQLite and PostgreSQL agree. `?1` is the scope's game key (empty:
// every game); PostgreSQL's form comes from forPostgres().

/// The progression funnel: level (score), starts, completions, failures.
inline constexpr char kFunnel[] =
    "SELECT score,"
    " COUNT(*) FILTER (WHERE status = 'start'),"
    " COUNT(*) FILTER (WHERE status = 'complete'),"
    " COUNT(*) FILTER (WHERE status = 'fail')"
    " FROM events WHERE category = 'progression' AND score IS NOT NULL AND (?1 = '' OR game_key = ?1)"
    " GROUP BY score ORDER BY score";

/// Design events by id, most frequent first.
inline constexpr char kDesign[] =
    "SELECT event_id, COUNT(*) FROM events"
    " WHERE category = 'design' AND event_id IS NOT NULL AND (?1 = '' OR game_key = ?1)"
    " GROUP BY event_id ORDER BY COUNT(*) DESC, event_id";

/// Ad events by network and format. Every ad event the game sends is the outcome of one request:
/// "failed_show" (requested, not shown) or "reward_received" (shown and rewarded).
inline constexpr char kAds[] =
    "SELECT COALESCE(ad_sdk_name, ''), COALESCE(ad_type, ''), COUNT(*),"
    " COUNT(*) FILTER (WHERE action IN ('show', 'reward_received')),"
    " COUNT(*) FILTER (WHERE action = 'reward_received')"
    " FROM events WHERE category = 'ad' AND (?1 = '' OR game_key = ?1)"
    " GROUP BY 1, 2 ORDER BY 1, 2";

/// `sql` with `?1` written as PostgreSQL's `$1`.
inline std::string forPostgres(std::string sql) {
  for (auto at = sql.find("?1"); at != std::string::npos; at = sql.find("?1", at)) sql.replace(at, 2, "$1");
  return sql;
}

}  // namespace tc::collector::dashboard_sql
