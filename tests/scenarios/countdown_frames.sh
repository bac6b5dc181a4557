#!/usr/bin/env bash
# Every frame of a race's countdown shows the level: the countdown's own start camera moves
# along the grid towards the player's bike while the gameplay camera is off. Frames at "3", "2",
# "1" and just before "GO!!!" are not black (levels 7 and 19, day and night themes); the race
# timer stands at its full limit until "GO!!!" and counts from there.
set -euo pipefail
throttle="$1"
repo="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for level in 7 19; do
  shots=()
  for t in 0.1 1.8 3.5 5.0; do shots+=(--screenshot "$t:$work/l${level}_$t.png"); done
  "$throttle" --headless --seconds 8 --level "$level" --rider 4 --seed 2 --trace "$work/l$level.jsonl" \
    --data-dir "$work/d$level" "${shots[@]}" >/dev/null
done

python3 - "$work" "$repo/docs/screenshots" <<'CHECK'
import json, os, sys

sys.path.insert(0, sys.argv[2])
from halve_png import read_rgb  # noqa: E402

work = sys.argv[1]
for level, limit in ((7, "2:30"), (19, "5:00")):
    for t in ("0.1", "1.8", "3.5", "5.0"):
        width, height, rows = read_rgb(os.path.join(work, "l%d_%s.png" % (level, t)))
        # The 3D view between the top texts and the bottom of the frame.
        lum, dark, n = 0.0, 0, 0
        for y in range(height // 4, height, 6):
            row = rows[y]
            for x in range(0, width * 3, 18):
                v = (row[x] + row[x + 1] + row[x + 2]) / 3
                lum += v
                dark += v < 12
                n += 1
        assert lum / n > 30 and dark / n < 0.3, "level %d at %s s: a dark frame (mean %.1f, %.0f%% black)" % (
            level, t, lum / n, 100.0 * dark / n)
    lines = [json.loads(l) for l in open(os.path.join(work, "l%d.jsonl" % level))]
    go = next(l["t"] for l in lines if l["kind"] == "text" and l["object"] == "countDownTxt" and l["text"] == "GO!!!")
    timer = [(l["t"], l["text"]) for l in lines if l["kind"] == "text" and l["object"] == "text"]
    assert timer and timer[0] == (0.0, limit), (level, timer[:2])
    assert all(t > go for t, _ in timer[1:]), (level, go, timer[:3])
    assert any(l["kind"] == "active" and l["object"] == "startCamera" and not l["value"] and l["t"] >= go
               for l in lines), "the start camera stays on after GO!!!"
print("countdown_frames: ok")
CHECK
