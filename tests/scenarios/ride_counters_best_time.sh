#!/usr/bin/env bash
# A ride (level 8, four checkpoints) counted on the display as checkpoints reached, "0 / 4" to
# "4 / 4", with the place hidden and the counter labelled "CHECKPOINT"; the complete panel shows
# the time and the level's best, stored under its own key. A first completion sets the best
# without "New best!"; a faster run in the same data folder beats it and shows "New best!"; a
# slower one leaves it. Riding into an obstacle fails the ride with "Crashed".
set -euo pipefail
throttle="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf 'at 4 autopilot on\n' >"$work/late.txt"
"$throttle" --headless --seconds 190 --level 8 --rider 2 --seed 3 --script "$work/late.txt" \
  --trace "$work/first.jsonl" --data-dir "$work/d" >/dev/null
"$throttle" --headless --seconds 190 --level 8 --rider 2 --seed 3 --autopilot \
  --trace "$work/faster.jsonl" --data-dir "$work/d" >/dev/null
printf 'at 8 autopilot on\n' >"$work/later.txt"
"$throttle" --headless --seconds 190 --level 8 --rider 2 --seed 3 --script "$work/later.txt" \
  --trace "$work/slower.jsonl" --data-dir "$work/d" >/dev/null
printf 'at 2 warp tag:obstacle\n' >"$work/crash.txt"
"$throttle" --headless --seconds 8 --level 8 --rider 2 --seed 3 --script "$work/crash.txt" \
  --trace "$work/crash.jsonl" --data-dir "$work/c" >/dev/null

python3 - "$work" <<'CHECK'
import json, sys

def load(name):
    return [json.loads(l) for l in open("%s/%s.jsonl" % (sys.argv[1], name))]
def texts(lines, obj):
    return [l["text"] for l in lines if l["kind"] == "text" and l["object"] == obj]
def secs(s):  # "Time 2:03.45" -> 123.45
    m, rest = s.split(" ", 1)[1].split(":")
    return int(m) * 60 + float(rest)
def stored(lines):
    return [l["value"] for l in lines if l["kind"] == "store" and l["key"] == "bestTime8"]
def badge(lines):
    return any(l["kind"] == "active" and l["object"] == "newBestBadge" and l["value"] for l in lines)

first, faster, slower = load("first"), load("faster"), load("slower")
for run in (first, faster, slower):
    assert texts(run, "lapText") == ["0 / 4", "1 / 4", "2 / 4", "3 / 4", "4 / 4"], texts(run, "lapText")
    assert texts(run, "lapLabel") == ["CHECKPOINT"]
    assert {"kind": "active", "object": "Dialog", "value": False}.items() <= next(
        l for l in run if l["kind"] == "active" and l["object"] == "Dialog").items()
    assert any(l["kind"] == "active" and l["object"] == "levelCompletePanel" and l["value"] for l in run)

t1, b1 = texts(first, "raceTimeText"), texts(first, "bestTimeText")
assert len(t1) == 1 and len(b1) == 1 and secs(t1[0]) == secs(b1[0]), (t1, b1)
assert stored(first) == [round(secs(t1[0]) * 1000)] or abs(stored(first)[0] - secs(t1[0]) * 1000) <= 5, stored(first)
assert not badge(first), "a first completion has nothing to beat"

t2, b2 = texts(faster, "raceTimeText"), texts(faster, "bestTimeText")
assert secs(t2[0]) < secs(t1[0]), (t1, t2)
assert secs(b2[0]) == secs(t2[0]), (t2, b2)
assert len(stored(faster)) == 1 and stored(faster)[0] < stored(first)[0], (stored(first), stored(faster))
assert badge(faster), "a beaten best shows New best!"

t3, b3 = texts(slower, "raceTimeText"), texts(slower, "bestTimeText")
assert secs(t3[0]) > secs(t2[0]) and secs(b3[0]) == secs(t2[0]), (t2, t3, b3)
assert stored(slower) == [] and not badge(slower)

crash = load("crash")
assert texts(crash, "failReasonText") == ["Crashed"], texts(crash, "failReasonText")
print("ride_counters_best_time: ok")
CHECK
