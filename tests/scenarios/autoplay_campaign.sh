#!/usr/bin/env bash
# The campaign bot plays all twenty levels from the splash screen and wins each within its time
# limit. The rivals and the clock are real competition: in every race a rival finishes within
# 15 s of the bot, and every ride ends with less than half of its limit left. Progression runs
# 1..20 in order, all levels end unlocked (21) and the five unlockable bikes are open. Prints the
# wall time and the campaign's game time (the release build should run it at 200x or more).
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

start=$(date +%s.%N)
"$bin" --headless --autoplay --seconds 7000 --trace "$tmp/t.jsonl" --data-dir "$tmp/d" >"$tmp/out.txt" 2>"$tmp/err.txt"
status=$?
end=$(date +%s.%N)
cat "$tmp/out.txt"
[ $status -eq 0 ] || { tail -5 "$tmp/err.txt"; fail "autoplay ended with status $status"; }

python3 - "$tmp/out.txt" "$tmp/t.jsonl" "$start" "$end" <<'EOF' || exit 1
import json, re, sys

out, trace, start, end = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
LIMITS = [90, 90, 90, 120, 120, 150, 150, 180, 180, 210, 210, 240, 240, 240, 240, 270, 270, 300, 300, 360]
RACES = {1, 2, 3, 4, 5, 7, 9, 11, 13, 15, 17, 19}
problems = []

lines = [l for l in open(out).read().splitlines() if re.match(r"autoplay: level \d+ ", l)]
levels = [int(re.match(r"autoplay: level (\d+)", l).group(1)) for l in lines]
if levels != list(range(1, 21)):
    problems.append("levels played %s, expected 1..20 once each in order" % levels)
for line in lines:
    n = int(re.match(r"autoplay: level (\d+)", line).group(1))
    kind = "race" if n in RACES else "ride"
    if " %s won" % kind not in line:
        problems.append("level %d: not won as a %s: %s" % (n, kind, line))
        continue
    m = re.search(r" left ([\d.]+) s of ([\d.]+)", line)
    if not m:
        problems.append("level %d: no time left reported: %s" % (n, line))
        continue
    left, limit = float(m.group(1)), float(m.group(2))
    if abs(limit - LIMITS[n - 1]) > 0.01:
        problems.append("level %d: limit %.0f s, expected %d s" % (n, limit, LIMITS[n - 1]))
    if left <= 0:
        problems.append("level %d: won without time left" % n)
    if kind == "ride" and left >= limit / 2:
        problems.append("level %d: ride too easy, %.1f s of %.0f s left" % (n, left, limit))
    if kind == "race":
        lead = re.search(r" lead ([\d.]+) s", line)
        if not lead:
            problems.append("level %d: no rival finished within 15 s: %s" % (n, line))
        elif float(lead.group(1)) > 15.0:
            problems.append("level %d: best rival %.1f s behind, more than 15 s" % (n, float(lead.group(1))))

completed, stored = [], {}
for raw in open(trace):
    e = json.loads(raw)
    if e["kind"] == "analytics" and e.get("event") == "progression" and e.get("status") == "complete":
        completed.append(e.get("score"))
    elif e["kind"] == "store":
        stored[e["key"]] = e["value"]
if completed != list(range(1, 21)):
    problems.append("progression complete events %s, expected 1..20 in order" % completed)
if stored.get("unlockedLevels") != 21:
    problems.append("unlockedLevels ends at %s, expected 21" % stored.get("unlockedLevels"))
for k in range(1, 6):
    if stored.get("car%d" % k) != 1:
        problems.append("car%d ends at %s, expected 1" % (k, stored.get("car%d" % k)))

wall = end - start
done = re.search(r"campaign complete, game time ([\d.]+) s in ([\d.]+) s of loop time", open(out).read())
if done:
    game = float(done.group(1))
    print("autoplay_campaign: game time %.1f s, loop time %s s, wall time %.1f s: %.0fx real time"
          % (game, done.group(2), wall, game / wall if wall > 0 else 0))
else:
    problems.append("no campaign-complete line")
for p in problems:
    print("FAIL: " + p)
sys.exit(1 if problems else 0)
EOF
echo "autoplay_campaign: ok"
