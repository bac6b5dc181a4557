#!/usr/bin/env bash
# A race without story (level 7), headless: the countdown, the rivals released at "GO!!!", the
# player crossing lap -> mid -> lap by warp and leaving the line, the finish in first place and
# the completion 3 s later.
set -euo pipefail
throttle="$1"
repo="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/race.txt" <<'SCRIPT'
at 6.0 warp tag:lap
at 6.5 warp tag:mid
at 7.0 warp tag:lap
at 7.5 warp start
SCRIPT

"$throttle" --headless --seconds 12 --level 7 --rider 3 --seed 7 --script "$work/race.txt" \
  --trace "$work/trace.jsonl" --data-dir "$work/data"

python3 - "$work/trace.jsonl" <<'CHECK'
import json, sys

lines = [json.loads(l) for l in open(sys.argv[1])]
def first(kind, **f):
    for l in lines:
        if l["kind"] == kind and all(l.get(k) == v for k, v in f.items()):
            return l
    sys.exit("missing %s %s" % (kind, f))
def near(t, want, what):
    if abs(t - want) > 0.02:
        sys.exit("%s at %.3f, expected %.3f" % (what, t, want))

scene = first("scene", name="GamePlay")
assert scene["activeLevel"] == 7 and scene["activeCharacter"] == 3, scene
first("active", object="bike3", value=True)
for text, t in (("3", 0.0), ("2", 1.7), ("1", 3.4), ("GO!!!", 5.1)):
    near(first("text", object="countDownTxt", text=text)["t"], t, "countdown " + text)
near(first("text", object="objTxt", text="Get 1st OR ABOVE POSITION TO WIN!")["t"], 5.1, "objective")
lap = first("text", object="lapText", text="1 / 1")
finish = first("text", object="positionText", text="1. Player \n")
first("text", object="positionText2", text="1. Player \n")
# The counter counts laps completed: the first crossing is the start, the second the finish.
assert not any(l["kind"] == "text" and l["object"] == "lapText" and l["t"] < 7.5 for l in lines)
assert 7.5 <= lap["t"] < 7.6, lap
assert 7.5 <= finish["t"] < 7.6, finish
done = first("active", object="levelCompletePanel", value=True)
near(done["t"], finish["t"] + 3.0, "level complete")
first("log", text="Level Complete")
first("store", key="unlockedLevels", value=8)
first("analytics", event="design", id="LevelComplete:levelNumber:7")
assert not any(l["kind"] == "active" and l["object"] == "levelFailPanel" and l["value"] for l in lines)
print("race_warp_finish: ok")
CHECK
