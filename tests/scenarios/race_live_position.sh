#!/usr/bin/env bash
# The live position against the true order of the race (the "standing" trace: laps, then metres
# along the racing line), level 7 (five rivals, the player fourth on the grid):
#  - the bot rides and leads: the display steps up to "1ST" and the player wins;
#  - the player stays parked on the grid and every rival passes: the display steps down to last
#    place one place at a time and never names a place the player does not hold; once the last
#    rival is home the race ends lost at once, the player listed sixth: "Every rival finished:
#    you are 6th".
# The display may trail the true order by at most half a second.
set -euo pipefail
throttle="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$throttle" --headless --seconds 130 --level 7 --rider 3 --seed 7 --autopilot \
  --trace "$work/lead.jsonl" --data-dir "$work/d1" >/dev/null
"$throttle" --headless --seconds 160 --level 7 --rider 3 --seed 7 \
  --trace "$work/parked.jsonl" --data-dir "$work/d2" >/dev/null

python3 - "$work" <<'CHECK'
import json, sys

PLACES = {"1ST": 1, "2ND": 2, "3RD": 3, "4TH": 4, "5TH": 5, "6TH": 6, "7TH": 7, "8TH": 8}
LAG = 0.5

def load(name):
    return [json.loads(l) for l in open("%s/%s.jsonl" % (sys.argv[1], name))]

def check_display(lines, what):
    """Every place shown was the true place within LAG before; every true place held for LAG
    is shown by then. Until the player finishes (the verdict), from the start."""
    end = next((l["t"] for l in lines if l["kind"] == "text" and l["object"] == "positionText"
                and "Player" in l["text"]), 1e9)
    truth = [(l["t"], l["place"]) for l in lines if l["kind"] == "standing" and l["t"] < end]
    shown = [(l["t"], PLACES[l["text"]]) for l in lines
             if l["kind"] == "text" and l["object"] == "Dialog" and l["t"] < end]
    assert truth and truth[0][0] == 0.0, (what, "no true place at the start", truth[:1])
    def true_at(t):
        p = None
        for tt, pp in truth:
            if tt <= t + 1e-9:
                p = pp
        return p
    def held_within(t, place):
        return any(true_at(x) == place for x in [t - LAG + k * 0.01 for k in range(int(LAG * 100) + 1)])
    display = [(0.0, truth[0][1])] + shown  # the first place is set with the grid
    for t, p in shown:
        assert held_within(t, p), "%s: shown %d at %.3f, true order %s" % (what, p, t, truth)
    for i, (t, p) in enumerate(truth):
        nxt = truth[i + 1][0] if i + 1 < len(truth) else end
        if nxt - t < LAG:
            continue
        at = t + LAG
        cur = [pp for tt, pp in display if tt <= at + 1e-9][-1]
        assert cur == p, "%s: true place %d from %.3f, display %d at %.3f" % (what, p, t, cur, at)
    return truth, shown

# The bot leads: 4TH -> 1ST, the lap counter reads 0 / 1 until the finish, the win.
lead = load("lead")
truth, shown = check_display(lead, "lead")
assert truth[0][1] == 4, truth
assert shown and shown[-1][1] == 1, shown
laps = [l["text"] for l in lead if l["kind"] == "text" and l["object"] == "lapText"]
assert laps == ["1 / 1"], laps
assert any(l["kind"] == "text" and l["object"] == "positionText" and l["text"].startswith("1. Player")
           for l in lead), "the bot did not win"

# Parked: each rival from behind passes; the display steps 4TH, 5TH, 6TH and stays there.
parked = load("parked")
truth, shown = check_display(parked, "parked")
assert [p for _, p in shown] == [5, 6], shown
assert all(p >= 4 for _, p in truth), truth
finish = [l for l in parked if l["kind"] == "text" and l["object"] == "positionText2"][-1]["text"]
assert finish.count("\n") == 6 and finish.endswith("6. Player \n"), finish
names = [line.split(". ", 1)[1] for line in finish.strip("\n").split("\n")]
assert len(names) == 6, names
reason = [l["text"] for l in parked if l["kind"] == "text" and l["object"] == "failReasonText"]
assert reason == ["Every rival finished: you are 6th"], reason
last_home = [l["t"] for l in parked if l["kind"] == "log" and l["text"].startswith("stopped: ")][-1]
panel = [l for l in parked if l["kind"] == "active" and l["object"] == "levelFailPanel" and l["value"]]
assert panel and panel[0]["t"] - last_home < 0.05, (panel[:1], last_home)
print("race_live_position: ok")
CHECK
