#!/usr/bin/env bash
# Hostile replays: each is refused on reading (exit 4) or ends its playback (exit 1), within 10 s
# (60 s for a sanitizer build, which cannot start in 2.5 GB of address space and rides slower),
# never hanging on a menu or a run longer than its level allows, never exiting 0. Built from a
# short recorded run with fields replaced and the checksum resealed.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
tool="$repo/tools/replay.py"

"$bin" --headless --level 8 --seconds 3 --data-dir "$tmp/d" >/dev/null 2>&1 || fail "the recorded run failed"
run="$tmp/d/replays/run-000001.tcr"
[ -f "$run" ] || fail "no replay recorded"
bound=10
{ (ulimit -v 2500000; "$bin" --version) >/dev/null 2>&1; } 2>/dev/null || bound=60

# name | fields | exit | what the message says
while IFS='|' read -r name fields want says; do
  [ -z "$name" ] && continue
  eval "python3 \"$tool\" craft \"$run\" \"$tmp/$name.tcr\" $fields" || fail "$name: could not craft"
  start=$(date +%s.%N)
  out=$(timeout "$bound" "$bin" --verify-replay "$tmp/$name.tcr" 2>&1); rc=$?
  took=$(echo "$(date +%s.%N) - $start" | bc)
  [ "$rc" -eq "$want" ] || fail "$name: exit $rc (want $want) after $took s: $out"
  echo "$out" | grep -q -- "$says" || fail "$name: message: $out"
  echo "$name: exit $rc in $took s"
done <<'TABLE'
quit_action|'presses=[[5,0,"@quit"]]'|4|press 1: not a call or warp
newline_injection|'presses=[[5,0,"startButton\nat 0 quit"]]'|4|character no object name may hold
call_with_newline|'presses=[[5,0,"@call Timer.stop\nat 0 quit"]]'|4|not a call or warp
frames_past_u32|frames=8589934592|4|frames 8589934592 out of range
steps_past_cap|steps=60000000|4|step count 60000000 too large
still_bike_trial|mode=1 frames=4000000000 steps=49000000|4|riding steps (49000000) is more than a run of level 8 can reach
still_bike_frames|mode=1 frames=4000000000|4|frame count (4000000000) is more than
late_result|result=1 result_step=4000000|4|result step (4000000) is more than
pause_to_menu|tutorial=1 result=1 result_step=900 frames=3000 'presses=[[60,0,"pauseButton"],[90,0,"pauseMenuButton"],[120,0,"confirmYesButton"]]'|1|left its level
call_to_menu|tutorial=1 result=1 result_step=900 frames=3000 'presses=[[60,0,"@call GamePlayManager.toMainMenu"]]'|1|left its level
restart|tutorial=1 result=1 result_step=900 frames=3000 'presses=[[60,0,"pauseButton"],[90,0,"pauseRestartButton"]]'|1|left its level
paused_forever|tutorial=1 frames=50000 'presses=[[60,0,"pauseButton"]]'|1|outlasts its level's time limit
result_never_reached|result=1 result_step=100|1|does not reproduce its run
TABLE
echo "ok"
