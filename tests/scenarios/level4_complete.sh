#!/usr/bin/env bash
# Level 4 completed by a call on a fresh data dir: bike and level unlocked and flushed, the
# panels, the ads and the analytics event; a later failure does nothing; the next level loads
# 3 s after the press, with level 5.
set -euo pipefail
throttle="$1"
repo="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/play.txt" <<'SCRIPT'
at 1.0 call GamePlayManager.LevelComplete
at 1.5 call GamePlayManager.GameOver
at 2.0 call GamePlayManager.gotoLevelSelection
SCRIPT

"$throttle" --headless --seconds 6 --level 4 --script "$work/play.txt" --trace "$work/trace.jsonl" \
  --data-dir "$work/data"

python3 - "$work/trace.jsonl" <<'CHECK'
import json, sys

lines = [json.loads(l) for l in open(sys.argv[1])]
def short(l):
    k = l["kind"]
    if k == "store": return "store %s=%d" % (l["key"], l["value"])
    if k == "log": return "log " + l["text"]
    if k == "ad": return "ad " + l["op"]
    if k == "analytics" and l["event"] == "design": return "design " + l["id"]
    if k == "analytics" and l["event"] == "progression": return "progression %s %d" % (l["status"], l["score"])
    if k == "active": return "active %s %s" % (l["object"], l["value"])
    if k == "scene": return "scene %s %d" % (l["name"], l["activeLevel"])
    return k
seq = [short(l) for l in lines if l["t"] >= 1.0]
want = ["active levelCompletePanel True", "active unlockPanel True", "store car1=1", "store_flush",
        "log temp: 5", "store unlockedLevels=5", "store_flush", "log Level Complete",
        "ad showSuccessInterstitial", "ad showMREC", "progression complete 4",
        "design LevelComplete:levelNumber:4", "active loadingPanel True", "ad showMREC",
        "scene GamePlay 5", "ad hideMREC"]
i = 0
for s in seq:
    if i < len(want) and s == want[i]:
        i += 1
if i < len(want):
    sys.exit("missing '%s' in order; trace from 1 s:\n  %s" % (want[i], "\n  ".join(seq)))
for bad in ("active levelFailPanel True", "log Game Over True", "timescale"):
    if bad in seq:
        sys.exit("the failure after the completion acted: " + bad)
scene = [l for l in lines if l["kind"] == "scene"][1]
if abs(scene["t"] - 5.0) > 0.02:
    sys.exit("level 5 loaded at %.3f, expected 5.0" % scene["t"])
print("level4_complete: ok")
CHECK
