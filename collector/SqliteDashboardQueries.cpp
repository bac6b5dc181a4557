// The dashboard's read side on SQLite.
#include <SQLiteCpp/Statement.h>

#include "collector/DashboardSql.h"
#include "collector/SqliteEventStore.h"

namespace tc::collector {
namespace sql = dashboard_sql;

namespace {

/// A failure's reason, when the event carries one as "reason"; grouped per level.
constexpr char kFailureReasons[] =
    "SELECT score, CAST(json_extract(body, '$.reason') AS TEXT) AS reason, COUNT(*) FROM events"
    " WHERE category = 'progression' AND status = 'fail' AND score IS NOT NULL"
    " AND (?1 = '' OR game_key = ?1) AND json_extract(body, '$.reason') IS NOT NULL"
    " GROUP BY score, reason ORDER BY score, COUNT(*) DESC, reason";

constexpr char kSessionsPerDay[] =
    "SELECT date(client_ts, 'unixepoch') AS day, COUNT(DISTINCT session_id) FROM events"
    " WHERE ?1 = '' OR game_key = ?1 GROUP BY day ORDER BY day";

template <typename F>
auto guarded(const std::filesystem::path& file, const char* what, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    throw StoreError(std::string(what) + " " + file.string() + ": " + e.what());
  }
}

std::int64_t int64At(SQLite::Statement& q, int column) {
  return static_cast<std::int64_t>(q.getColumn(column).getInt64());
}

}  // namespace

std::vector<LevelFunnel> SqliteEventStore::funnel(const Scope& scope) {
  std::lock_guard lk(readM_);
  return guarded(file_, "cannot read the funnel from", [&] {
    std::vector<LevelFunnel> levels;
    SQLite::Statement q(*reader_, sql::kFunnel);
    q.bind(1, scope.gameKey);
    while (q.executeStep())
      levels.push_back({int64At(q, 0), int64At(q, 1), int64At(q, 2), int64At(q, 3), {}});
    SQLite::Statement r(*reader_, kFailureReasons);
    r.bind(1, scope.gameKey);
    std::size_t at = 0;
    while (r.executeStep()) {
      const auto level = int64At(r, 0);
      while (at < levels.size() && levels[at].level < level) ++at;
      if (at < levels.size() && levels[at].level == level) {
        levels[at].failureReasons.emplace_back(r.getColumn(1).getString(), int64At(r, 2));
      }
    }
    return levels;
  });
}

std::vector<DesignCount> SqliteEventStore::designEvents(const Scope& scope) {
  std::lock_guard lk(readM_);
  return guarded(file_, "cannot read the design events from", [&] {
    std::vector<DesignCount> out;
    SQLite::Statement q(*reader_, sql::kDesign);
    q.bind(1, scope.gameKey);
    while (q.executeStep()) out.push_back({q.getColumn(0).getString(), int64At(q, 1)});
    return out;
  });
}

std::vector<AdCounts> SqliteEventStore::adEvents(const Scope& scope) {
  std::lock_guard lk(readM_);
  return guarded(file_, "cannot read the ad events from", [&] {
    std::vector<AdCounts> out;
    SQLite::Statement q(*reader_, sql::kAds);
    q.bind(1, scope.gameKey);
    while (q.executeStep()) {
      out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), int64At(q, 2), int64At(q, 3),
                     int64At(q, 4)});
    }
    return out;
  });
}

std::vector<SessionsOnDay> SqliteEventStore::sessionsPerDay(const Scope& scope) {
  std::lock_guard lk(readM_);
  return guarded(file_, "cannot read the sessions per day from", [&] {
    std::vector<SessionsOnDay> out;
    SQLite::Statement q(*reader_, kSessionsPerDay);
    q.bind(1, scope.gameKey);
    while (q.executeStep()) out.push_back({q.getColumn(0).getString(), int64At(q, 1)});
    return out;
  });
}

}  // namespace tc::collector
