#!/usr/bin/env python3
"""The nine bikes side by side: their bars, the handling those bars give (from the content
generator, tools/content/bikes.py) and the bot's race time on one level with each, ridden
headless with a fixed seed. Prints a Markdown table (the one in docs/bikes.md).

    tools/bike_table.py [--bin build/default/app/throttle] [--level 1] [--seed 1]

The race time runs from "GO" (the start sound) to the bot crossing the finish line. The bot rides
every bike the same way, as fast as that bike's grip and brakes allow, so the times order the
bikes by what they can do.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "content"))
import bikes  # noqa: E402


def race_time(binary, level, rider, seed):
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace.jsonl")
        subprocess.run([binary, "--headless", "--level", str(level), "--rider", str(rider), "--autopilot",
                        "--seed", str(seed), "--seconds", "400", "--data-dir", os.path.join(tmp, "d"),
                        "--trace", trace], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        go = finish = None
        with open(trace) as f:
            for line in f:
                e = json.loads(line)
                if go is None and e.get("kind") == "sound" and e.get("object") == "startSound":
                    go = e["t"]
                if finish is None and e.get("object") == "positionText" and "Player" in e.get("text", ""):
                    finish = e["t"]
        return None if go is None or finish is None else finish - go


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(HERE, "..", "build", "default", "app", "throttle"))
    ap.add_argument("--level", type=int, default=1)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    riders = range(1, len(bikes.BARS) + 1)
    with ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        times = list(pool.map(lambda r: race_time(a.bin, a.level, r, a.seed), riders))
    print(f"| bike | bars (speed, accel., handling, braking) | top speed m/s | accel. m/s² | grip | brakes m/s² "
          f"| level {a.level} race s |")
    print("|---|---|---|---|---|---|---|")
    for r, t in zip(riders, times):
        c = bikes.controller(r)
        bars = ", ".join(str(b) for b in bikes.BARS[r - 1])
        shown = f"{t:.2f}" if t is not None else "did not finish"
        print(f"| {r} | {bars} | {c['topSpeed']} | {c['acceleration']} | {c['handling']} | {c['braking']} | {shown} |")
    done = [t for t in times if t is not None]
    ordered = len(done) == len(times) and all(x > y for x, y in zip(done, done[1:]))
    print(f"\nOrdered by the bars (each bike faster than the one before): {'yes' if ordered else 'no'}")
    return 0 if ordered else 1


if __name__ == "__main__":
    sys.exit(main())
