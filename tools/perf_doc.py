#!/usr/bin/env python3
"""Writes the performance figures of docs/performance.md from the benchmarks' own output.

    tools/perf_doc.py RESULTS_DIR [DOC]

RESULTS_DIR holds Google Benchmark JSON files, one per benchmark executable (<name>.json, as
bench/run leaves them in build/release/bench-results; pacing_bench_2threads.json is pacing_bench
run with LP_NUM_THREADS=2). DOC (default docs/performance.md) gets the section between the
markers below replaced, or appended when it has none; the rest of the file is kept. Each figure
stands beside the floor measured in the same run and the target, with whether it is met; a
figure whose benchmark was not run reads "not measured", never a number from elsewhere.
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import json  # noqa: E402

from bench_table import fmt, metric  # noqa: E402


def load(results_dir):
    """As bench_table.load, but a benchmark run with repetitions stands for its median."""
    out = {}
    for name in sorted(os.listdir(results_dir)):
        if not name.endswith(".json"):
            continue
        try:
            with open(os.path.join(results_dir, name)) as f:
                doc = json.load(f)
        except (OSError, ValueError):
            continue
        runs, medians = {}, {}
        for b in doc.get("benchmarks", []):
            key = "/".join(p for p in b.get("run_name", b["name"]).split("/")
                           if not p.startswith("iterations:") and p not in ("manual_time", "real_time"))
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[key] = b
            else:
                runs.setdefault(key, b)
        runs.update(medians)
        out[name[:-5]] = runs
    return out

BEGIN = "<!-- figures: written by tools/perf_doc.py, do not edit by hand -->"
END = "<!-- end of figures -->"

# label, figure (file, benchmark, metric), floor or None, unit, target (text, test of the value).
# A figure given as ("ratio", figure, over) is the first divided by the second.
ROWS = [
    ("presented interval p99, worst level, 2 llvmpipe threads, 1280x720",
     ("pacing_bench_2threads", "BM_WorstLevel", "interval_p99_ms"),
     ("pacing_bench_2threads", "BM_EmptyFramePaced", "interval_p99_ms"), "ms", ("<= 17.5 ms", lambda v: v <= 17.5)),
    ("share of presented intervals over 20 ms, worst level, 2 threads",
     ("pacing_bench_2threads", "BM_WorstLevel", "over_20ms_share"),
     ("pacing_bench_2threads", "BM_EmptyFramePaced", "over_20ms_share"), "", ("< 0.01", lambda v: v < 0.01)),
    ("presented interval p99, worst level, default threads",
     ("pacing_bench", "BM_WorstLevel", "interval_p99_ms"),
     ("pacing_bench", "BM_EmptyFramePaced", "interval_p99_ms"), "ms", ("<= 17.5 ms", lambda v: v <= 17.5)),
    ("logic + physics per fixed step, heaviest race (CPU)",
     ("race_frame_bench", "BM_RaceFixedStep", "cpu"),
     ("race_frame_bench", "BM_BarePhysicsFrame", "cpu"), "ms", ("<= 0.040 ms", lambda v: v <= 0.040)),
    # The pacer presents at most 60 frames a second: 59.9 is one frame in 600 missed.
    ("every level >= 60 fps at 1920x1080, 2 threads, auto resolution (slowest level)",
     ("pacing_bench_2threads", "BM_Auto1080", "fps"),
     ("pacing_bench_2threads", "BM_EmptyFramePaced1080", "fps"), "fps", (">= 60 fps (59.9)", lambda v: v >= 59.9)),
    ("mean 3D scale of that level, auto at 1920x1080", ("pacing_bench_2threads", "BM_Auto1080", "mean_scale"),
     None, "", None),
    ("mean 3D scale over every level, auto at 1920x1080",
     ("pacing_bench_2threads", "BM_Auto1080", "mean_scale_all_levels"), None, "", None),
    ("presented interval p99 of that level, auto at 1920x1080", ("pacing_bench_2threads", "BM_Auto1080", "interval_p99_ms"),
     ("pacing_bench_2threads", "BM_EmptyFramePaced1080", "interval_p99_ms"), "ms", None),
    ("share of its presented intervals over 20 ms, auto at 1920x1080",
     ("pacing_bench_2threads", "BM_Auto1080", "over_20ms_share"),
     ("pacing_bench_2threads", "BM_EmptyFramePaced1080", "over_20ms_share"), "", None),
    ("window's first presented frame, splash (in process)", ("pacing_bench_2threads", "BM_WindowFirstFrame/0", "time"),
     None, "ms", ("<= 80 ms", lambda v: v <= 80)),
    ("window's first presented frame, --level 4 (in process)",
     ("pacing_bench_2threads", "BM_WindowFirstFrame/4", "time"), None, "ms", ("<= 80 ms", lambda v: v <= 80)),
    ("29 rivals' step / 8 rivals' step (CPU)",
     ("ratio", ("rider_step_bench", "BM_RivalsStep/29", "cpu"), ("rider_step_bench", "BM_RivalsStep/8", "cpu")),
     ("ratio", ("rider_step_bench", "BM_StillBodiesStep/29", "cpu"),
      ("rider_step_bench", "BM_StillBodiesStep/8", "cpu")), "x", ("<= 4x", lambda v: v <= 4.0)),
    ("step with 8 rivals (CPU)", ("rider_step_bench", "BM_RivalsStep/8", "cpu"),
     ("rider_step_bench", "BM_StillBodiesStep/8", "cpu"), "ms", None),
    ("step with 15 rivals (CPU)", ("rider_step_bench", "BM_RivalsStep/15", "cpu"),
     ("rider_step_bench", "BM_StillBodiesStep/15", "cpu"), "ms", None),
    ("step with 29 rivals (CPU)", ("rider_step_bench", "BM_RivalsStep/29", "cpu"),
     ("rider_step_bench", "BM_StillBodiesStep/29", "cpu"), "ms", None),
    ("headless campaign speed (game/wall)", ("process_bench", "BM_AutoplayCampaign", "speed_x"), None, "x",
     (">= 500x", lambda v: v >= 500)),
    ("headless cold start to first frame", ("process_bench", "BM_ColdStart", "time"),
     ("process_bench", "BM_ProcessFloor", "time"), "ms", ("<= 25 ms", lambda v: v <= 25)),
    ("\"GamePlay\" load, slowest level", ("game_load_bench", "BM_GamePlayLoad", "worst_ms"),
     ("game_load_bench", "BM_GamePlayFiles", "time"), "ms", ("<= 60 ms", lambda v: v <= 60)),
    ("peak resident memory, whole campaign in one process",
     ("process_bench", "BM_AutoplayCampaign", "peak_rss_mb"),
     ("process_bench", "BM_SplashResidentMemory", "peak_rss_mb"), "MB", ("<= 90 MB", lambda v: v <= 90)),
    ("peak resident memory, heaviest level alone", ("process_bench", "BM_LevelResidentMemory", "peak_rss_mb"),
     ("process_bench", "BM_SplashResidentMemory", "peak_rss_mb"), "MB", None),
    ("heap growth over a pass through every level (one process, third pass over first)",
     ("game_load_bench", "BM_LevelToLevelMemory", "heap_growth_mb"), None, "MB", ("< 1 MB", lambda v: v < 1)),
    ("resident growth over a pass through every level (third pass over second)",
     ("game_load_bench", "BM_LevelToLevelMemory", "rss_growth_mb"), None, "MB", ("< 1 MB", lambda v: v < 1)),
    ("\"GamePlay\" load, mean of every level", ("game_load_bench", "BM_GamePlayLoad", "mean_ms"),
     ("game_load_bench", "BM_GamePlayFiles", "time"), "ms", None),
]


TIME_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def value_of(results, ref):
    """Metric "cpu" is the benchmark thread's CPU time in ms: on a loaded machine it follows the
    work done, where wall time ("time") follows the other programs too."""
    if ref[0] == "ratio":
        a, pa = value_of(results, ref[1])
        b, pb = value_of(results, ref[2])
        if a is None or b is None:
            return None, pa or pb
        return (a / b if b else None), None
    if ref[2] == "cpu":
        value, problem = metric(results, (ref[0], ref[1], "time"))
        if value is None:
            return value, problem
        b = results[ref[0]][ref[1]]
        return b["cpu_time"] * TIME_TO_MS.get(b.get("time_unit", "ns"), 1e-6), None
    return metric(results, ref)


def section(results, when, load_text):
    lines = [BEGIN, "", "Figures of %s (load average %s), release build; each beside its floor "
             "measured in the same run." % (when, load_text), "",
             "| figure | value | floor | unit | target | met |", "| --- | ---: | ---: | --- | --- | --- |"]
    for label, ref, floor, unit, target in ROWS:
        value, problem = value_of(results, ref)
        floor_value, _ = value_of(results, floor) if floor else (None, None)
        if value is None:
            shown, met = ("not measured" if problem in ("not built", "missing") else problem), "-"
        else:
            shown = fmt(value)
            met = ("met" if target[1](value) else "not met") if target else "-"
        lines.append("| %s | %s | %s | %s | %s | %s |" % (label, shown, fmt(floor_value), unit,
                                                         target[0] if target else "", met))
    lines += ["", END]
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    results = load(sys.argv[1])
    doc = sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "docs", "performance.md")
    stamps = [os.path.getmtime(os.path.join(sys.argv[1], f)) for f in os.listdir(sys.argv[1]) if f.endswith(".json")]
    when = datetime.datetime.fromtimestamp(max(stamps), datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC") \
        if stamps else "no run"
    load_file = os.path.join(sys.argv[1], "loadavg")
    load_text = open(load_file).read().strip() if os.path.exists(load_file) else "not recorded"
    text = section(results, when, load_text)
    old = open(doc).read() if os.path.exists(doc) else "# Performance\n\n"
    if BEGIN in old and END in old:
        new = old[:old.index(BEGIN)] + text + old[old.index(END) + len(END) + 1:]
    else:
        new = old.rstrip("\n") + "\n\n" + text
    with open(doc, "w") as f:
        f.write(new)
    return 0


if __name__ == "__main__":
    sys.exit(main())
