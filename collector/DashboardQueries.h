#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "collector/EventStore.h"

namespace tc::collector {

/// What every chart of the dashboard is narrowed to: one game key and one build version (empty:
/// all), and the days from `fromDay` to `toDay`, both included (days since 1970-01-01 UTC, of the
/// events' client time).
struct DashboardFilter {
  std::string gameKey, version;
  std::int64_t fromDay = -1'000'000, toDay = 1'000'000;
};

/// The dashboard's figures, read from the rollup tables (Rollups.h), the same SQL on both stores.
/// Each chart is a JSON array of flat objects whose keys are in column order (the CSV export's
/// header). The charts:
///   active          day, players                 distinct players a day
///   weekly          week, players                distinct players a week (weeks start on Monday)
///   new_players     day, players                 installs first seen that day
///   retention       cohort, players, d1_players, d1_pct, d7_players, d7_pct, d30_players, d30_pct
///                   (a cohort's share seen again on day N; null while day N is after the last
///                   day with data)
///   session_length  bucket, sessions
///   sessions        day, sessions
///   funnel          level, started, completed, failed, completed_pct, drop_off_pct (the share of
///                   the level's players who never started the next one), distinct players each
///   failures        level, reason, count
///   ads             network, format, requests, fills, no_fills, fill_rate_pct, shows, failed_shows,
///                   clicks, closes, rewards
///   errors          kind, detail, count
///   design          id, count (most frequent first, equal counts in number-aware order)
class DashboardQueries {
 public:
  static const std::vector<std::string>& charts();
  /// Throws StoreError; std::invalid_argument for a chart not in charts().
  static nlohmann::ordered_json chart(EventStore& store, const std::string& name,
                                      const DashboardFilter& filter);
  /// The page's choices: {"games": [...], "versions": [...], "first_day": "YYYY-MM-DD" or null,
  /// "last_day": ...}; versions of the filter's game only.
  static nlohmann::ordered_json choices(EventStore& store, const DashboardFilter& filter);
  /// A chart as CSV (RFC 4180): a header of its keys, one line per row.
  static std::string csv(const nlohmann::ordered_json& rows);

  /// "YYYY-MM-DD" <-> days since 1970-01-01; nothing for text that is not a valid date.
  static std::optional<std::int64_t> parseDay(const std::string& text);
  static std::string dayText(std::int64_t day);
};

}  // namespace tc::collector
