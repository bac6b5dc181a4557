#!/usr/bin/env bash
# The bot wins the race of level 7 in first place and completes the ride of level 8, both within
# their time limits; the same run twice gives the same trace; scripted controls and switching the
# bot on and off are accepted.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bin" --headless --seconds 150 --level 7 --autopilot --trace "$tmp/l7.jsonl" --data-dir "$tmp/d7" >/dev/null 2>&1 \
  || fail "level 7 run failed"
grep -q '"status":"complete","p1":"GamePlay","p2":"Level","score":7' "$tmp/l7.jsonl" || fail "level 7 not won"
grep -q '"status":"fail"' "$tmp/l7.jsonl" && fail "level 7 failed"
grep -q '"object":"positionText","text":"1. Player' "$tmp/l7.jsonl" || fail "the player was not first over the line"

"$bin" --headless --seconds 185 --level 8 --autopilot --trace "$tmp/l8.jsonl" --data-dir "$tmp/d8" >/dev/null 2>&1 \
  || fail "level 8 run failed"
grep -q '"status":"complete","p1":"GamePlay","p2":"Level","score":8' "$tmp/l8.jsonl" || fail "level 8 not completed"
grep -q '"status":"fail"' "$tmp/l8.jsonl" && fail "level 8 failed"

"$bin" --headless --seconds 40 --level 7 --autopilot --seed 5 --trace "$tmp/a.jsonl" --data-dir "$tmp/e1" >/dev/null 2>&1
"$bin" --headless --seconds 40 --level 7 --autopilot --seed 5 --trace "$tmp/b.jsonl" --data-dir "$tmp/e2" >/dev/null 2>&1
cmp -s "$tmp/a.jsonl" "$tmp/b.jsonl" || fail "traces differ between identical autopilot runs"

printf 'at 0.5 drive 1 0\nat 2 drive -1 0.5\nat 3 autopilot on\nat 6 autopilot off\n' > "$tmp/drive.txt"
"$bin" --headless --seconds 8 --level 8 --script "$tmp/drive.txt" --data-dir "$tmp/d9" >/dev/null 2>&1 \
  || fail "drive and autopilot actions were refused"
printf 'at 0.5 drive 2 0\n' > "$tmp/bad.txt"
"$bin" --headless --seconds 2 --level 8 --script "$tmp/bad.txt" --data-dir "$tmp/d9" >/dev/null 2>&1
[ $? -eq 3 ] || fail "a drive value out of range should exit 3"
"$bin" --headless --seconds 2 --scene MainMenu --autopilot --data-dir "$tmp/d9" >/dev/null 2>&1 \
  || fail "--autopilot outside a level should just wait"
echo "ok"
