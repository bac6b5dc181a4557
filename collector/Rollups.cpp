/*
 * Turns a batch of events into the SQL calls that keep the daily summary tables up to date.
 * rollupCalls() first merges the events in memory, by count key, player day, install and level,
 * then emits one parameterised upsert per merged entry. Counts are added to what the table holds,
 * so an event passed twice is counted twice: callers pass only newly stored events and run the
 * calls in the transaction that stored them. The statements use ?N placeholders, which
 * postgresPlaceholders() rewrites for PostgreSQL.
 */
#include "collector/Rollups.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace tc::collector {
namespace {

constexpr char kAddCount[] =
    "INSERT INTO daily_counts (game_key, build_version, day, metric, k1, k2, k3, n)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"
    " ON CONFLICT (game_key, build_version, day, metric, k1, k2, k3) DO UPDATE SET n = daily_counts.n + "
    "excluded.n";
constexpr char kAddPlayerDay[] =
    "INSERT INTO daily_players (game_key, install_id, day, build_version) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT DO NOTHING";
// An earlier day (events arrive late from a queue kept offline) moves the first day back.
constexpr char kAddInstall[] =
    "INSERT INTO installs (game_key, install_id, first_day, build_version) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (game_key, install_id) DO UPDATE SET first_day = excluded.first_day,"
    " build_version = excluded.build_version WHERE excluded.first_day < installs.first_day";
// One row per player, level and status, under the same earliest-day rule as installs; the build
// version changes only together with the day.
constexpr char kAddLevelPlayer[] =
    "INSERT INTO level_players (game_key, install_id, level, status, first_day, build_version)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
    " ON CONFLICT (game_key, install_id, level, status) DO UPDATE SET first_day = excluded.first_day,"
    " build_version = excluded.build_version WHERE excluded.first_day < level_players.first_day";

using CountKey = std::tuple<std::string, std::int64_t, std::string, std::string, std::string, std::string>;

}  // namespace

// Day number since the epoch, rounded down on both sides of zero: 86399 gives 0, -1 gives -1 and
// -86401 gives -2. Plain division would put -1 in day 0.
std::int64_t dayOf(std::int64_t t) {
  return t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
}

// Upper bounds are exclusive, so 60 falls in "1-5 min". The label is stored as part of the count's
// key: rewording one starts new rows beside those already stored.
const char* sessionBucket(std::int64_t s) {
  if (s < 60) return "0-1 min";
  if (s < 300) return "1-5 min";
  if (s < 900) return "5-15 min";
  if (s < 1800) return "15-30 min";
  if (s < 3600) return "30-60 min";
  return "60+ min";
}

std::string postgresPlaceholders(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  for (std::size_t i = 0; i < sql.size(); ++i) {
    // Only the question mark is replaced; the digits follow through the else branch, so ?12
    // becomes $12. One without a digit after it is kept.
    if (sql[i] == '?' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])))
      out += '$';
    else
      out += sql[i];
  }
  return out;
}

// Three design events with the same id, version and day become a single call with n = 3.
std::vector<SqlCall> rollupCalls(const std::string& gameKey, const std::vector<const StoredEvent*>& added) {
  std::map<CountKey, std::int64_t> counts;
  std::map<std::tuple<std::string, std::int64_t, std::string>, bool> playerDays;  // install, day, version
  std::map<std::string, std::pair<std::int64_t, std::string>> installs;           // -> first day, version
  std::map<std::tuple<std::string, std::int64_t, std::string>, std::pair<std::int64_t, std::string>> levels;

  for (const StoredEvent* e : added) {
    const std::int64_t day = dayOf(e->clientTs);
    const std::string& v = e->buildVersion;
    auto count = [&](const std::string& metric, const std::string& k1 = {}, const std::string& k2 = {},
                     const std::string& k3 = {}) {
      ++counts[{v, day, metric, k1, k2, k3}];
    };
    if (e->category == "design") {
      count("design", e->eventId);
    } else if (e->category == "session_start") {
      count("sessions");
    } else if (e->category == "session_end" && e->length) {
      // A negative length counts as 0 and lands in the shortest bucket; a session_end without a
      // length is not counted.
      count("session_length", sessionBucket(std::max<std::int64_t>(0, *e->length)));
    } else if (e->category == "progression" && e->status == "fail" && e->score) {
      count("fail_reason", std::to_string(*e->score), e->reason.empty() ? "unknown" : e->reason);
    } else if (e->category == "ad") {
      count("ad", e->adSdkName, e->adType, e->action);
    } else if (e->category == "error") {
      count("error", e->kind, e->detail);
    }
    // Without an install id an event still adds to the counts above, but to no per-player table.
    if (e->installId.empty()) continue;
    playerDays[{e->installId, day, v}] = true;
    // try_emplace keeps an existing entry, so a later event replaces it only with a strictly
    // earlier day; on equal days the version seen first stays.
    auto [at, fresh] = installs.try_emplace(e->installId, day, v);
    if (!fresh && day < at->second.first) at->second = {day, v};
    // Any status is recorded here, not just "fail"; the score serves as the level.
    if (e->category == "progression" && e->score) {
      auto [lv, isNew] = levels.try_emplace({e->installId, *e->score, e->status}, day, v);
      if (!isNew && day < lv->second.first) lv->second = {day, v};
    }
  }

  std::vector<SqlCall> calls;
  // The maps iterate in key order, whatever the order of the events, so concurrent batches touch
  // the rows they share in the same sequence.
  for (const auto& [k, n] : counts) {
    const auto& [v, day, metric, k1, k2, k3] = k;
    // Values are bound by position and must follow the ?1 to ?8 of the statement.
    calls.push_back({kAddCount, {gameKey, v, day, metric, k1, k2, k3, n}});
  }
  for (const auto& [k, unused] : playerDays) {
    const auto& [install, day, v] = k;
    calls.push_back({kAddPlayerDay, {gameKey, install, day, v}});
  }
  for (const auto& [install, first] : installs)
    calls.push_back({kAddInstall, {gameKey, install, first.first, first.second}});
  for (const auto& [k, first] : levels) {
    const auto& [install, level, status] = k;
    calls.push_back({kAddLevelPlayer, {gameKey, install, level, status, first.first, first.second}});
  }
  return calls;
}

}  // namespace tc::collector
