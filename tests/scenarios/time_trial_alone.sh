#!/usr/bin/env bash
# A time trial of a story race (level 1) is the riding alone against one clock: no story, no race
# objective, the level's own limit neither shown nor counting, and the bike stops on the line at
# the finish. Its best run's replay verifies.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
printf 'at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel 1\n' > "$tmp/s.txt"
"$bin" --headless --scene ModeSelection --script "$tmp/s.txt" --autopilot --data-dir "$tmp/d" --seconds 90 \
  --trace "$tmp/t.jsonl" >/dev/null 2>&1 || fail "trial failed"
python3 - "$tmp/t.jsonl" <<'CHECK' || exit 1
import json, sys
ev = [json.loads(l) for l in open(sys.argv[1])]
def fail(why):
    print("FAIL:", why); sys.exit(1)
finish = [e for e in ev if e.get("object") == "ttSplit" and e.get("text", "").startswith("Finish")]
if not finish: fail("the trial never finished")
t_fin = finish[0]["t"]
if any(e.get("object") in ("dialogBox", "objBox") and e.get("value") is True for e in ev): fail("the story played")
if any("POSITION TO WIN" in str(e.get("text", "")) for e in ev): fail("the race objective was shown")
# The level's own limit ("text", M:SS) never ticks and is hidden.
ticks = [e for e in ev if e.get("object") == "text" and e.get("kind") == "text"]
if ticks: fail("the level's limit ran: %s" % ticks[:2])
speeds = [e for e in ev if e.get("object") == "speedText" and e["t"] > t_fin]
if not speeds or speeds[0]["text"] != "0 km/h" or speeds[0]["t"] - t_fin > 0.1:
    fail("the bike rode on after the finish: %s" % speeds[:3])
if any(e["text"] != "0 km/h" for e in speeds): fail("the bike moved under the results: %s" % speeds[:3])
CHECK
out=$("$bin" --verify-replay "$tmp/d/replays/tt-01-bike-1.tcr" 2>&1) || fail "the best run does not verify: $out"
echo "ok"
