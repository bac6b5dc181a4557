#!/usr/bin/env bash
# Every frame of a race's countdown shows the level: the countdown's own start camera moves
# along the grid towards the player's bike while the gameplay camera is off. Frames at "3", "2",
# "1" and just before "GO!!!" are not black (levels 7 and 19, day and night themes, and level 2
# after its story); the race timer stands at its full limit until "GO!!!" and counts from there.
# The first-run help comes after the story, with the countdown, and goes at "GO!!!".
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

# Level 2: five lines tapped through, the hand-over starts the countdown at 7.0 s behind the
# story's closing dip to black, which clears within half a second.
printf 'at 1 press dialogBox\nat 2 press dialogBox\nat 3 press dialogBox\nat 4 press dialogBox\nat 5 press dialogBox\n' \
  >"$work/story.txt"
shots=()
for t in 7.6 8.8 10.5 12.0; do shots+=(--screenshot "$t:$work/l2_$t.png"); done
"$throttle" --headless --seconds 14 --level 2 --rider 5 --seed 2 --script "$work/story.txt" --trace "$work/l2.jsonl" \
  --data-dir "$work/d2" "${shots[@]}" >/dev/null

python3 - "$work" "$repo/docs/screenshots" <<'CHECK'
import json, os, sys

sys.path.insert(0, sys.argv[2])
from halve_png import read_rgb  # noqa: E402

work = sys.argv[1]
for level, limit, times in ((7, "2:30", ("0.1", "1.8", "3.5", "5.0")), (19, "5:00", ("0.1", "1.8", "3.5", "5.0")),
                            (2, "1:30", ("7.6", "8.8", "10.5", "12.0"))):
    for t in times:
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
    three = next(l["t"] for l in lines if l["kind"] == "text" and l["object"] == "countDownTxt" and l["text"] == "3")
    assert timer and timer[0][1] == limit and timer[0][0] <= three + 0.02, (level, timer[:2])
    help_on = [l["t"] for l in lines if l["kind"] == "active" and l["object"] == "tutorialPanel" and l["value"]]
    help_off = [l["t"] for l in lines if l["kind"] == "active" and l["object"] == "tutorialPanel" and not l["value"]]
    assert help_on == [three] and help_off and help_off[-1] == go, (level, help_on, help_off, three, go)
    lines_shown = [l["t"] for l in lines if l["kind"] == "text" and l["object"] == "dialogText"]
    assert all(t < three for t in lines_shown), (level, "a story line during the countdown")
    assert all(t > go for t, _ in timer[1:]), (level, go, timer[:3])
    assert any(l["kind"] == "active" and l["object"] == "startCamera" and not l["value"] and l["t"] >= go
               for l in lines), "the start camera stays on after GO!!!"
print("countdown_frames: ok")
CHECK
