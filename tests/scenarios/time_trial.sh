#!/usr/bin/env bash
# The time trial, ridden by the bot from the mode selection: a race alone (no rival released),
# its split and "New best!" in the trace, the best stored per level and bike with its ghost and
# replay, no campaign progress and no campaign events; a slower second run is shown against the
# best; "Watch replay" rides the run again with the same splits; a ride gives checkpoint splits.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
d="$tmp/d"

# Level 8 is unlocked by winning level 7 in the campaign.
"$bin" --headless --level 7 --autopilot --seconds 135 --data-dir "$d" >/dev/null 2>&1 || fail "campaign run failed"

printf 'at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel 7\nat 4.8 call GamePlayManager.setTutorial\nat 128 press watchReplayBtn\n' > "$tmp/first.txt"
"$bin" --headless --scene ModeSelection --script "$tmp/first.txt" --autopilot --data-dir "$d" --seconds 255 \
  --trace "$tmp/first.jsonl" >/dev/null 2>&1 || fail "first trial failed"
# Slower off the line: the bot lets go of the controls for a second after "GO!!!".
printf 'at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel 7\nat 9.5 autopilot off\nat 9.5 drive 0 0\nat 10.5 autopilot on\n' > "$tmp/second.txt"
"$bin" --headless --scene ModeSelection --script "$tmp/second.txt" --autopilot --data-dir "$d" --seconds 135 \
  --trace "$tmp/second.jsonl" >/dev/null 2>&1 || fail "second trial failed"
printf 'at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel 8\n' > "$tmp/ride.txt"
"$bin" --headless --scene ModeSelection --script "$tmp/ride.txt" --autopilot --data-dir "$d" --seconds 170 \
  --trace "$tmp/ride.jsonl" >/dev/null 2>&1 || fail "ride trial failed"

python3 - "$tmp" <<'CHECK' || exit 1
import json, os, sys
tmp = sys.argv[1]
def load(name):
    return [json.loads(l) for l in open(os.path.join(tmp, name))]
def texts(lines, obj):
    return [l["text"] for l in lines if l["kind"] == "text" and l.get("object") == obj]
def designs(lines):
    return [l["id"] for l in lines if l["kind"] == "analytics" and l.get("event") == "design"]
problems = []
def check(ok, what):
    if not ok: problems.append(what)

first, second, ride = load("first.jsonl"), load("second.jsonl"), load("ride.jsonl")
for name, lines in (("first", first), ("second", second), ("ride", ride)):
    check(not [l for l in lines if l["kind"] == "store" and l["key"] in ("unlockedLevels", "car1")],
          name + ": a time trial changed campaign progress")
    check(not [l for l in lines if l["kind"] == "analytics" and l.get("event") == "progression"],
          name + ": a time trial sent campaign progression events")
check("TimeTrial:Start:7" in designs(first) and "TimeTrial:NewBest:7" in designs(first),
      "first: design events %s" % designs(first))
splits = texts(first, "ttSplit")
check(len(splits) >= 2 and splits[0].startswith("Split 1  0:") and splits[-1].startswith("Finish  1:"),
      "first: splits %s" % splits)
best = texts(first, "ttBest")
check(best[:1] == ["New best!"], "first: best %s" % best)
stored = [l["value"] for l in first if l["kind"] == "store" and l["key"] == "ttBest_7_1"]
check(len(stored) == 1 and 9000 < stored[0] < 12000, "first: stored best %s" % stored)
check(not [l for l in first if l["kind"] == "text" and l.get("object") == "positionText"
           and "Jack" in l["text"]], "first: a rival finished")
# Watching the run again reaches the same finish and shows the same splits.
scenes = [l for l in first if l["kind"] == "scene" and l["name"] == "GamePlay"]
check(len(scenes) == 2, "first: watching did not reload the level (%d loads)" % len(scenes))
listed = texts(first, "ttSplits")
# Against itself now: the same times, each "+0.00" behind the best it became.
check(len(listed) == 2 and listed[1] == listed[0].replace("\n", "  +0.00\n"), "first: watched run's splits %s" % listed)

late = texts(second, "ttSplit")
check(late and all("  +" in t for t in late), "second: splits not shown behind the best: %s" % late)
check(texts(second, "ttBest")[:1] == ["Best  " + splits[-1].split()[1]], "second: best %s" % texts(second, "ttBest"))
check(not [l for l in second if l["kind"] == "store" and l["key"] == "ttBest_7_1"], "second: a slower run stored")

rs = texts(ride, "ttSplit")
check(len(rs) >= 3 and rs[-1].startswith("Finish"), "ride: checkpoint splits %s" % rs)
check(texts(ride, "ttBest")[:1] == ["New best!"], "ride: best %s" % texts(ride, "ttBest"))
if problems:
    print("FAIL: " + "; ".join(problems))
    sys.exit(1)
CHECK
for f in tt-07-bike-1.ghost tt-07-bike-1.tcr tt-08-bike-1.ghost; do
  [ -f "$d/replays/$f" ] || fail "missing $f"
done
out=$("$bin" --verify-replay "$d/replays/tt-07-bike-1.tcr" 2>&1) || fail "the trial's best replay: $out"
echo "$out" | grep -q "replay verified: complete at .*, time-trial clock [0-9.]* s (level 7, rider 1)" || fail "verdict: $out"
echo "ok"
