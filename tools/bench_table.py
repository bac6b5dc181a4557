#!/usr/bin/env python3
"""Prints the benchmark table: each figure beside its floor measured in the same run, and the ratio.

    tools/bench_table.py RESULTS_DIR

RESULTS_DIR holds one Google Benchmark JSON file per benchmark executable (<name>.json, from
--benchmark_out). Rows below pair a figure with its floor; figures no row names are listed after
them, so a new benchmark shows up before anyone writes its row. Exit status 1 when a benchmark
named by a row failed or is missing (skipped ones, such as a campaign before --autoplay exists,
are shown as skipped).
"""
import json
import os
import sys

# label, (file, benchmark, metric), floor (file, benchmark, metric) or None, unit, target text.
# metric "time" is the benchmark's real time; other metrics are its counters.
ROWS = [
    ("logic+physics per frame, heaviest race", ("race_frame_bench", "BM_RaceFrame", "time"),
     ("race_frame_bench", "BM_BarePhysicsFrame", "time"), "ms", "<= 1 ms"),
    ("logic+physics per frame, heaviest ride", ("ride_frame_bench", "BM_RideFrame", "time"),
     ("ride_frame_bench", "BM_BarePhysicsFrame", "time"), "ms", "<= 1 ms"),
    ("physics world step", ("physics_world_bench", "BM_PhysicsWorldStep", "per_step"),
     ("physics_world_bench", "BM_BareBulletStep", "per_step"), "ms", ""),
    ("frame, 1000 idle components", ("core_frame_bench", "BM_Frame1000IdleComponents", "time"),
     ("core_frame_bench", "BM_EmptyFrame", "time"), "ms", ""),
    ("load 5000-object scene", ("core_frame_bench", "BM_LoadScene5000Objects", "time"),
     ("core_frame_bench", "BM_ParseSceneJson5000", "time"), "ms", ""),
    ("allocations per frame, race 19", ("game_load_bench", "BM_SteadyFrameAllocations/19", "allocs_per_frame"),
     None, "", "0"),
    ("allocations per frame, ride 20", ("game_load_bench", "BM_SteadyFrameAllocations/20", "allocs_per_frame"),
     None, "", "0"),
    ("allocations per frame, 1000 idle components",
     ("core_frame_bench", "BM_Frame1000IdleComponents", "allocs_per_frame"), None, "", "0"),
    ("allocations per rendered frame", ("render_bench", "BM_HeavyScene", "allocs_per_frame"), None, "", "0"),
    ("\"GamePlay\" load, slowest level", ("game_load_bench", "BM_GamePlayLoad", "time"),
     ("game_load_bench", "BM_GamePlayFiles", "time"), "ms", "<= 60 ms"),
    ("heap growth over a pass through every level, one process",
     ("game_load_bench", "BM_LevelToLevelMemory", "heap_growth_mb"), None, "MB", "< 1 MB"),
    ("cold start to first frame", ("process_bench", "BM_ColdStart", "time"),
     ("process_bench", "BM_ProcessFloor", "time"), "ms", "<= 25 ms"),
    ("peak resident memory, heaviest level", ("process_bench", "BM_LevelResidentMemory", "peak_rss_mb"),
     ("process_bench", "BM_SplashResidentMemory", "peak_rss_mb"), "MB", ""),
    ("peak resident memory, whole campaign in one process",
     ("process_bench", "BM_AutoplayCampaign", "peak_rss_mb"),
     ("process_bench", "BM_SplashResidentMemory", "peak_rss_mb"), "MB", "<= 90 MB"),
    ("rendered frame 1280x720, heaviest level, mean", ("frame_render_bench", "BM_HeaviestLevel", "time"),
     ("frame_render_bench", "BM_EmptyFrame", "time"), "ms", "<= 16.7 ms"),
    ("rendered frame 1280x720, heaviest level, p99", ("frame_render_bench", "BM_HeaviestLevel", "p99_ms"),
     ("frame_render_bench", "BM_EmptyFrame", "p99_ms"), "ms", "<= 16.7 ms"),
    ("share of rendered frames over 16.7 ms, heaviest level",
     ("frame_render_bench", "BM_HeaviestLevel", "over_16_7ms_share"), None, "", "0"),
    ("whole frame (game + drawing), heaviest level, fps",
     ("frame_render_bench", "BM_HeaviestLevel", "whole_frame_fps"), None, "fps", ">= 60 fps"),
    ("frame 1280x720 window, worst of 20 levels, mean", ("level_frames_bench", "BM_WorstLevel", "mean_ms"),
     ("level_frames_bench", "BM_EmptyFrame", "mean_ms"), "ms", "<= 8 ms"),
    ("frame 1280x720 window, worst of 20 levels, p99", ("level_frames_bench", "BM_WorstLevel", "p99_ms"),
     ("level_frames_bench", "BM_EmptyFrame", "p99_ms"), "ms", ""),
    ("share of frames over 16.7 ms, worst level", ("level_frames_bench", "BM_WorstLevel", "over_16_7ms_share"),
     None, "", "< 0.01"),
    ("frame 1280x720 window, worst level, 2 llvmpipe threads, mean",
     ("level_frames_bench_2threads", "BM_WorstLevel", "mean_ms"),
     ("level_frames_bench_2threads", "BM_EmptyFrame", "mean_ms"), "ms", "<= 16.7 ms"),
    ("rendered frame 1280x720, synthetic heavy scene, mean", ("render_bench", "BM_HeavyScene", "mean_ms"),
     ("render_bench", "BM_EmptyFrame", "mean_ms"), "ms", ""),
    ("share of synthetic frames over 16.7 ms", ("render_bench", "BM_HeavyScene", "over_16_7ms_share"),
     None, "", "0"),
    ("headless campaign speed (game/wall)", ("process_bench", "BM_AutoplayCampaign", "speed_x"),
     None, "x", ">= 500x"),
    ("replay verified, slowest level (game/wall)", ("replay_bench", "BM_VerifyReplay", "speed_x"),
     ("replay_bench", "BM_RideHeadlessFloor", "speed_x"), "x", "> 1x"),
    ("replays of all 20 levels verified (game/wall)", ("replay_bench", "BM_VerifyReplay", "all_levels_speed_x"),
     ("replay_bench", "BM_RideHeadlessFloor", "all_levels_speed_x"), "x", "> 1x"),
    ("replay file, longest level", ("replay_bench", "BM_ReplaySize", "longest_level_kb"), None, "KB", ""),
    ("collector: batches of 50 events stored through HTTP, SQLite",
     ("collector_bench", "BM_StoreBatches/sqlite", "http_batches_per_s"),
     ("collector_bench", "BM_StoreBatches/sqlite", "direct_batches_per_s"), "/s", ""),
    ("collector: uploads beside 300 idle and 50 dripping connections (floor: no such clients)",
     ("collector_slow_clients_bench", "BM_UploadsBesideSlowClients/hostile:1", "uploads_per_s"),
     ("collector_slow_clients_bench", "BM_UploadsBesideSlowClients/hostile:0", "uploads_per_s"), "/s",
     "held (ratio near 1)"),
    ("collector: batches of 50 events stored through HTTP, PostgreSQL",
     ("collector_bench", "BM_StoreBatches/postgres", "http_batches_per_s"),
     ("collector_bench", "BM_StoreBatches/postgres", "direct_batches_per_s"), "/s", ""),
    ("replay file per 2 minutes, longest level", ("replay_bench", "BM_ReplaySize", "kb_per_2_minutes"),
     None, "KB", "< 50 KB"),
]

TIME_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(results_dir):
    """{file: {benchmark name without the /iterations:N and /manual_time suffixes: record}}"""
    out = {}
    for name in sorted(os.listdir(results_dir)):
        if not name.endswith(".json"):
            continue
        try:
            with open(os.path.join(results_dir, name)) as f:
                doc = json.load(f)
        except (OSError, ValueError):
            continue
        runs = {}
        for b in doc.get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            key = "/".join(p for p in b["name"].split("/")
                           if not p.startswith("iterations:") and p not in ("manual_time", "real_time"))
            runs[key] = b
        out[name[:-5]] = runs
    return out


def metric(results, ref):
    """(value, problem): the figure, or None and why not."""
    file, bench, what = ref
    if file not in results:
        return None, "not built"
    b = results[file].get(bench)
    if b is None:
        return None, "missing"
    if b.get("error_occurred"):
        message = b.get("error_message", "")
        return None, ("skipped: " if "not available" in message else "FAILED: ") + message
    if what == "time":
        return b["real_time"] * TIME_TO_MS.get(b.get("time_unit", "ns"), 1e-6), None
    if what not in b:
        return None, "no counter " + what
    v = b[what]
    if what == "per_step":  # an inverted rate counter: seconds per step
        v *= 1e3
    return v, None


def fmt(v):
    if v is None:
        return "-"
    if v == 0:
        return "0"
    a = abs(v)
    if a >= 100:
        return "%.0f" % v
    if a >= 1:
        return "%.2f" % v
    if a >= 0.001:
        return "%.4f" % v
    return "%.2e" % v


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    results = load(sys.argv[1])
    named = set()
    lines = []
    failed = False
    for label, ref, floor, unit, target in ROWS:
        named.add((ref[0], ref[1]))
        if floor:
            named.add((floor[0], floor[1]))
        value, problem = metric(results, ref)
        if problem == "not built":
            continue  # that benchmark does not exist (yet)
        floor_value, floor_problem = metric(results, floor) if floor else (None, None)
        ratio = value / floor_value if value is not None and floor_value else None
        note = problem or floor_problem or ""
        record = results.get(ref[0], {}).get(ref[1], {})
        if record.get("won") == 0:
            note = "campaign not won (see the run's verdict)"
        # A figure that cannot exist yet ("... is not available") is skipped; any other error fails.
        if problem and "not available" not in problem:
            failed = True
        lines.append((label, fmt(value), fmt(floor_value), fmt(ratio) + ("x" if ratio is not None else ""),
                      unit, target, note))
    for file, runs in sorted(results.items()):
        for bench, b in runs.items():
            if (file, bench) in named:
                continue
            value, problem = metric(results, (file, bench, "time"))
            lines.append(("%s %s" % (file, bench), fmt(value), "-", "-", "ms", "", problem or ""))
    head = ("figure", "value", "floor", "ratio", "unit", "target", "note")
    widths = [max(len(str(r[i])) for r in lines + [head]) for i in range(len(head))]
    row = lambda r: "  ".join(str(c).ljust(w) if i in (0, 4, 5, 6) else str(c).rjust(w)
                              for i, (c, w) in enumerate(zip(r, widths))).rstrip()
    print(row(head))
    print(row(tuple("-" * w for w in widths)))
    for r in lines:
        print(row(r))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
