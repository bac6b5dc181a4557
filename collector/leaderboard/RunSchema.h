#pragma once

namespace tc::collector::leaderboard {

/// The leaderboard's tables, the same on SQLite and PostgreSQL (a database of its own, or beside
/// the analytics tables). Replays and ghosts are kept as base64 text. `verifications` counts the
/// verdicts written for a run: exactly one for every run that left the queue.
///   lb_runs      every run taken in: queued, verifying, verified or rejected (with its reason)
///   lb_jobs      the runs waiting for a verdict; a claim is owner + attempt until lease_until
///   lb_refusals  signed submissions refused before they became a run (bad name, out of range)
inline constexpr const char* kRunTables[] = {
    "CREATE TABLE IF NOT EXISTS lb_runs ("
    " id TEXT PRIMARY KEY, game_key TEXT NOT NULL, install_id TEXT NOT NULL, name TEXT NOT NULL,"
    " build_version TEXT NOT NULL, level INTEGER NOT NULL, bike INTEGER NOT NULL,"
    " claimed_steps BIGINT NOT NULL, replay TEXT NOT NULL, address TEXT NOT NULL,"
    " received_ms BIGINT NOT NULL, state TEXT NOT NULL, reason TEXT, detail TEXT, clock_steps BIGINT,"
    " ghost TEXT, verifications INTEGER NOT NULL DEFAULT 0, verified_by TEXT, decided_ms BIGINT)",
    "CREATE INDEX IF NOT EXISTS lb_runs_board ON lb_runs (level, bike, state, clock_steps)",
    "CREATE TABLE IF NOT EXISTS lb_jobs ("
    " run_id TEXT PRIMARY KEY, queued_ms BIGINT NOT NULL, owner TEXT, attempts INTEGER NOT NULL DEFAULT 0,"
    " lease_until BIGINT NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS lb_jobs_due ON lb_jobs (lease_until, queued_ms)",
    "CREATE TABLE IF NOT EXISTS lb_refusals ("
    " received_ms BIGINT NOT NULL, game_key TEXT NOT NULL, address TEXT NOT NULL, run_id TEXT,"
    " install_id TEXT, reason TEXT NOT NULL, detail TEXT NOT NULL)",
};

/// Each install's best verified run on one board (parameters: level, bike), best first.
inline constexpr char kBestsSql[] =
    "SELECT id, install_id, name, clock_steps, received_ms FROM ("
    " SELECT id, install_id, name, clock_steps, received_ms, ROW_NUMBER() OVER ("
    "  PARTITION BY install_id ORDER BY clock_steps, received_ms, id) AS r"
    " FROM lb_runs WHERE state = 'verified' AND level = $1 AND bike = $2) b"
    " WHERE r = 1 ORDER BY clock_steps, received_ms, id";

/// Each level's best verified run over all bikes.
inline constexpr char kRecordsSql[] =
    "SELECT level, bike, id, name, clock_steps FROM ("
    " SELECT level, bike, id, name, clock_steps, ROW_NUMBER() OVER ("
    "  PARTITION BY level ORDER BY clock_steps, received_ms, id) AS r"
    " FROM lb_runs WHERE state = 'verified') b"
    " WHERE r = 1 ORDER BY level";

}  // namespace tc::collector::leaderboard
