/*
 * Turns the dashboard's filter into SQL on the rollup tables and the rows into JSON arrays for the
 * charts. chart() picks the query and the shaping helper by name, and choices() supplies the
 * selectable games, versions and days. csv() takes its header from the first row, so a chart's
 * rows must share the same keys in the same order. The scoped queries rely on the fixed parameter
 * order built by params(). Days are integers inside the SQL; parseDay() and dayText() convert at
 * the edges.
 */
#include "collector/DashboardQueries.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "collector/NaturalOrder.h"

namespace tc::collector {
namespace {

using Json = nlohmann::ordered_json;

// ?1 game key, ?2 version (both '' for all), ?3..?4 the days.
#define TC_SCOPE "(?1 = '' OR game_key = ?1) AND (?2 = '' OR build_version = ?2)"
#define TC_DAYS TC_SCOPE " AND day BETWEEN ?3 AND ?4"

// DISTINCT counts an install once a day even if the unscoped query finds it under several games or
// versions.
constexpr char kActive[] =
    "SELECT day, COUNT(DISTINCT install_id) FROM daily_players WHERE " TC_DAYS " GROUP BY day ORDER BY day";
// Day 0 was a Thursday: (day + 3) % 7 counts the days since Monday.
constexpr char kWeekly[] =
    "SELECT day - (day + 3) % 7, COUNT(DISTINCT install_id) FROM daily_players WHERE " TC_DAYS
    " GROUP BY 1 ORDER BY 1";
// Repeats the day limit on first_day instead of using TC_DAYS, whose condition names a column
// called day.
constexpr char kNewPlayers[] = "SELECT first_day, COUNT(*) FROM installs WHERE " TC_SCOPE
                               " AND first_day BETWEEN ?3 AND ?4"
                               " GROUP BY first_day ORDER BY first_day";
// Counts the installs seen exactly n days after their first day: for first_day 100 and n 7, a row
// on day 107 counts, one on 106 or 108 does not. The version is not compared, so a player who has
// since updated still counts as back. #n pastes the argument into the SQL text, so it must be a
// literal number.
#define TC_BACK_ON(n)                                                                  \
  " SUM(CASE WHEN EXISTS (SELECT 1 FROM daily_players d WHERE d.game_key = i.game_key" \
  " AND d.install_id = i.install_id AND d.day = i.first_day + " #n ") THEN 1 ELSE 0 END)"
constexpr char kRetention[] =
    "SELECT i.first_day, COUNT(*)," TC_BACK_ON(1) "," TC_BACK_ON(7) "," TC_BACK_ON(30) " FROM installs i"
    " WHERE (?1 = '' OR i.game_key = ?1) AND (?2 = '' OR i.build_version = ?2)"
    " AND i.first_day BETWEEN ?3 AND ?4 GROUP BY i.first_day ORDER BY i.first_day";
// Ignores the version and the day range on purpose of the comparison in retention(): it tells how
// far the game's data reaches, not how far the filter does.
constexpr char kLastDay[] = "SELECT MAX(day) FROM daily_players WHERE ?1 = '' OR game_key = ?1";
// Adds up the days of the range for each key triple. There is no ORDER BY, so the helpers that use
// it set the order themselves.
constexpr char kCounts[] =
    "SELECT k1, k2, k3, SUM(n) FROM daily_counts WHERE metric = ?5 AND " TC_DAYS " GROUP BY k1, k2, k3";
constexpr char kCountsPerDay[] =
    "SELECT day, SUM(n) FROM daily_counts WHERE metric = ?5 AND " TC_DAYS " GROUP BY day ORDER BY day";
// The range limits first_day, not the day a level was played. Each CASE counts the rows of one
// status, giving 0 for a level that has none of it.
constexpr char kFunnel[] =
    "SELECT level, SUM(CASE WHEN status = 'start' THEN 1 ELSE 0 END),"
    " SUM(CASE WHEN status = 'complete' THEN 1 ELSE 0 END), SUM(CASE WHEN status = 'fail' THEN 1 ELSE 0 END)"
    " FROM level_players WHERE " TC_SCOPE " AND first_day BETWEEN ?3 AND ?4 GROUP BY level ORDER BY level";
constexpr char kGames[] = "SELECT DISTINCT game_key FROM daily_counts ORDER BY 1";
constexpr char kVersions[] =
    "SELECT DISTINCT build_version FROM daily_counts WHERE ?1 = '' OR game_key = ?1 ORDER BY 1";
// Over no rows, MIN and MAX still return one row of NULLs, which choices() has to tell from real
// days.
constexpr char kSpan[] = "SELECT MIN(day), MAX(day) FROM daily_counts WHERE ?1 = '' OR game_key = ?1";

// The store hands NULL over as empty text, which becomes 0 here; where NULL must differ from 0,
// test the text before calling this.
std::int64_t num(const std::string& s) {
  return s.empty() ? 0 : std::stoll(s);
}

// Rounds to one decimal: 1 of 3 gives 333.3 + 0.5, cut to 333, so 33.3. An empty whole gives null,
// as no share exists, rather than 0.
Json pct(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return nullptr;
  return static_cast<double>(static_cast<std::int64_t>(1000.0 * part / whole + 0.5)) / 10.0;
}

// The order is that of ?1 to ?4 in the SQL; changing it here breaks every scoped query without a
// compile error.
std::vector<SqlParam> params(const DashboardFilter& f) {
  return {f.gameKey, f.version, f.fromDay, f.toDay};
}

// Appends the metric as ?5. Rows are {day, sum} when perDay is set, else {k1, k2, k3, sum}, so the
// callers find the count in r[3].
std::vector<StoreRow> counts(EventStore& store, const DashboardFilter& f, const char* metric, bool perDay) {
  auto p = params(f);
  p.emplace_back(std::string(metric));
  return store.read(perDay ? kCountsPerDay : kCounts, p);
}

// Expects the day in column 0 and the figure in column 1. A day without a row is left out, not
// filled with 0.
Json perDay(const std::vector<StoreRow>& rows, const char* dayKey, const char* valueKey) {
  Json out = Json::array();
  for (const auto& r : rows)
    out.push_back({{dayKey, DashboardQueries::dayText(num(r[0]))}, {valueKey, num(r[1])}});
  return out;
}

Json retention(EventStore& store, const DashboardFilter& f) {
  const auto last = store.read(kLastDay, {f.gameKey});
  // Without data the last day lies before any real cohort, so every retention figure comes out
  // null.
  const std::int64_t lastDay = last.empty() || last[0][0].empty() ? INT64_MIN / 2 : num(last[0][0]);
  Json out = Json::array();
  for (const auto& r : store.read(kRetention, params(f))) {
    const std::int64_t cohort = num(r[0]), players = num(r[1]);
    Json row = {{"cohort", DashboardQueries::dayText(cohort)}, {"players", players}};
    const int offsets[] = {1, 7, 30};
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(offsets[i]);
      // With the last day at 107, cohort 100 shows day 1 (101) and day 7 (107), while day 30 (130)
      // is null. Showing 0 there would read as nobody having returned.
      const bool observable = cohort + offsets[i] <= lastDay;
      // Column 2 + i pairs with offsets[i], so this array and the TC_BACK_ON columns of kRetention
      // must keep the same order.
      row["d" + n + "_players"] = observable ? Json(num(r[2 + i])) : Json(nullptr);
      row["d" + n + "_pct"] = observable ? pct(num(r[2 + i]), players) : Json(nullptr);
    }
    out.push_back(std::move(row));
  }
  return out;
}

Json sessionLength(EventStore& store, const DashboardFilter& f) {
  std::map<std::string, std::int64_t> by;
  // Sums because the query also groups by k2 and k3, which may split one bucket over several rows.
  for (const auto& r : counts(store, f, "session_length", false)) by[r[0]] += num(r[3]);
  Json out = Json::array();
  // The fixed list gives the buckets their order and a 0 for those without sessions. A label
  // stored with any other spelling would not appear.
  for (const char* bucket : {"0-1 min", "1-5 min", "5-15 min", "15-30 min", "30-60 min", "60+ min"})
    out.push_back({{"bucket", bucket}, {"sessions", by.count(bucket) ? by[bucket] : 0}});
  return out;
}

Json funnel(EventStore& store, const DashboardFilter& f) {
  const auto rows = store.read(kFunnel, params(f));
  Json out = Json::array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::int64_t level = num(rows[i][0]), started = num(rows[i][1]), completed = num(rows[i][2]);
    // Players of this level who never started the next; none for the last level with data.
    Json dropOff = nullptr;
    if (i + 1 < rows.size()) {
      // A gap in the levels counts as nobody going on: if level 3 is followed by level 5, next is
      // 0 and the drop-off of level 3 is 100.
      const std::int64_t next = num(rows[i + 1][0]) == level + 1 ? num(rows[i + 1][1]) : 0;
      // With 200 started and 150 on the next level the result is 25.0. The next level can have
      // more starters than this one, say 50 after 40; the clamp then gives 0 instead of a negative
      // share.
      dropOff = pct(std::max<std::int64_t>(0, started - next), started);
    }
    out.push_back({{"level", level},
                   {"started", started},
                   {"completed", completed},
                   {"failed", num(rows[i][3])},
                   {"completed_pct", pct(completed, started)},
                   {"drop_off_pct", dropOff}});
  }
  return out;
}

Json failures(EventStore& store, const DashboardFilter& f) {
  std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> rows;
  for (const auto& r : counts(store, f, "fail_reason", false)) rows.emplace_back(num(r[0]), r[1], num(r[3]));
  // Levels ascend as numbers, and within a level the most frequent reason comes first. The
  // reason's text settles ties, so the order does not depend on the database.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
    if (std::get<2>(a) != std::get<2>(b)) return std::get<2>(a) > std::get<2>(b);
    return std::get<1>(a) < std::get<1>(b);
  });
  Json out = Json::array();
  for (const auto& [level, reason, n] : rows)
    out.push_back({{"level", level}, {"reason", reason}, {"count", n}});
  return out;
}

Json ads(EventStore& store, const DashboardFilter& f) {
  // Maps network and format to a count per action; the map's key order is also the order of the
  // output rows.
  std::map<std::pair<std::string, std::string>, std::map<std::string, std::int64_t>> by;
  for (const auto& r : counts(store, f, "ad", false)) by[{r[0], r[1]}][r[2]] += num(r[3]);
  Json out = Json::array();
  // The entry is not const because a["..."] inserts a 0 for an action that had no rows, which
  // gives each object the full set of keys.
  for (auto& [key, a] : by) {
    out.push_back({{"network", key.first},
                   {"format", key.second},
                   {"requests", a["request"]},
                   {"fills", a["fill"]},
                   {"no_fills", a["no_fill"]},
                   {"fill_rate_pct", pct(a["fill"], a["request"])},
                   {"shows", a["show"]},
                   {"failed_shows", a["failed_show"]},
                   {"clicks", a["click"]},
                   {"closes", a["close"]},
                   {"rewards", a["reward_received"]}});
  }
  return out;
}

// Names the output fields after k1 and k2. A null k2 leaves the second field out, as the design
// chart does.
Json keyedCounts(EventStore& store, const DashboardFilter& f, const char* metric, const char* k1,
                 const char* k2) {
  std::vector<std::tuple<std::string, std::string, std::int64_t>> rows;
  for (const auto& r : counts(store, f, metric, false)) rows.emplace_back(r[0], r[1], num(r[3]));
  // Most frequent first; equal counts in number-aware order (level 2 before level 10).
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (std::get<2>(a) != std::get<2>(b)) return std::get<2>(a) > std::get<2>(b);
    if (std::get<0>(a) != std::get<0>(b)) return naturalLess(std::get<0>(a), std::get<0>(b));
    return naturalLess(std::get<1>(a), std::get<1>(b));
  });
  Json out = Json::array();
  for (const auto& [a, b, n] : rows) {
    Json row = {{k1, a}};
    if (k2) row[k2] = b;
    row["count"] = n;
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

// The names chart() accepts; a new chart needs an entry here and a branch there.
const std::vector<std::string>& DashboardQueries::charts() {
  static const std::vector<std::string> names = {
      "active", "weekly",   "new_players", "retention", "session_length", "sessions",
      "funnel", "failures", "ads",         "errors",    "design"};
  return names;
}

Json DashboardQueries::chart(EventStore& store, const std::string& name, const DashboardFilter& f) {
  if (name == "active") return perDay(store.read(kActive, params(f)), "day", "players");
  if (name == "weekly") return perDay(store.read(kWeekly, params(f)), "week", "players");
  if (name == "new_players") return perDay(store.read(kNewPlayers, params(f)), "day", "players");
  if (name == "retention") return retention(store, f);
  if (name == "session_length") return sessionLength(store, f);
  if (name == "sessions") return perDay(counts(store, f, "sessions", true), "day", "sessions");
  if (name == "funnel") return funnel(store, f);
  if (name == "failures") return failures(store, f);
  if (name == "ads") return ads(store, f);
  if (name == "errors") return keyedCounts(store, f, "error", "kind", "detail");
  if (name == "design") return keyedCounts(store, f, "design", "id", nullptr);
  throw std::invalid_argument("no chart named " + name);
}

// Takes just the game from the filter. The game list stays complete, so another game can still be
// chosen while one is selected.
Json DashboardQueries::choices(EventStore& store, const DashboardFilter& f) {
  Json games = Json::array(), versions = Json::array();
  for (const auto& r : store.read(kGames, {})) games.push_back(r[0]);
  for (const auto& r : store.read(kVersions, {f.gameKey})) versions.push_back(r[0]);
  const auto span = store.read(kSpan, {f.gameKey});
  // Tests the text, since num() would turn the NULL of an empty span into day 0, 1970-01-01.
  const bool any = !span.empty() && !span[0][0].empty();
  return {{"games", games},
          {"versions", versions},
          {"first_day", any ? Json(dayText(num(span[0][0]))) : Json(nullptr)},
          {"last_day", any ? Json(dayText(num(span[0][1]))) : Json(nullptr)}};
}

std::string DashboardQueries::csv(const Json& rows) {
  // Quotes a field holding a comma, quote or line break and doubles its quotes: a "b", c becomes
  // "a ""b"", c". Null becomes an empty cell and numbers keep their JSON form.
  auto field = [](const Json& v) {
    std::string s = v.is_string() ? v.get<std::string>() : v.is_null() ? std::string() : v.dump();
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  std::string out;
  // The keys come from the first row, so an empty chart has no header either and gives empty text.
  if (rows.empty()) return out;
  bool first = true;
  for (const auto& [key, unused] : rows.front().items()) {
    out += (first ? "" : ",") + field(key);
    first = false;
  }
  out += "\r\n";
  for (const auto& row : rows) {
    first = true;
    for (const auto& [key, value] : row.items()) {
      out += (first ? "" : ",") + field(value);
      first = false;
    }
    out += "\r\n";
  }
  return out;
}

// Civil-date arithmetic on the proleptic Gregorian calendar (days from and to 1970-01-01).
std::optional<std::int64_t> DashboardQueries::parseDay(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // Three conversions mean that nothing followed the day: "2024-1-015" has ten characters but
  // fills tail too, giving four.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return {};
  // The dash positions catch what sscanf tolerates, such as the leading space in " 2024-1-01".
  if (text[4] != '-' || text[7] != '-' || m < 1 || m > 12 || d < 1) return {};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d > monthDays[m - 1]) return {};
  // Years are counted from March, so that a leap day falls at the end of the year and does not
  // shift the later months; January and February belong to the year before.
  const std::int64_t yy = m <= 2 ? y - 1 : y;
  // Division truncates toward zero, so negative years are shifted first: January of year 0 has yy
  // -1 and must land in era -1, not 0.
  const std::int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  const std::int64_t yoe = yy - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days. For 1970-01-01, yy is 1969, era 4, yoe 369, doy 306 and
  // doe 135080; 584388 + 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

std::string DashboardQueries::dayText(std::int64_t z) {
  // Undoes parseDay() step by step. Day 0 becomes 719468, so era 4, doe 135080, yoe 369, doy 306
  // and mp 10, which is January 1; the year gains 1 for January and February, giving 1970.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out of doe before dividing by 365; otherwise the last days of an era would
  // run into a later year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                static_cast<long long>(d));
  return buf;
}

}  // namespace tc::collector
