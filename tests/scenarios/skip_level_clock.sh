#!/usr/bin/env bash
# The level skip offered while the clock stands still (failure and pause panels) still loads the
# next level 3 s later, by the manager's own reward path and through a filled rewarded ad; the
# delay started from the ad's reward callback counts from that frame, to the frame.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
line() { echo "$out" | grep -E -m1 "$1" || fail "no line matching $1"; }
t() { echo "$1" | sed -E 's/^\{"t":([0-9.]+),.*/\1/'; }
same() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d < 0.0005) }'; }

# The failure panel (time scale 0), then the pause panel.
for stop in GameOver pauseGame; do
  cat > "$tmp/s.txt" <<SCRIPT
at 1.0 call GamePlayManager.$stop
at 2.0 call GamePlayManager.testReward
SCRIPT
  out=$("$bin" --headless --level 1 --seconds 6 --trace - --data-dir "$tmp/$stop" --script "$tmp/s.txt") ||
    fail "$stop run failed"
  gp=$(echo "$out" | grep '"kind":"scene","name":"GamePlay"' | sed -n 2p)
  [ -n "$gp" ] || fail "after $stop the skip never loaded the next level (stuck on the loading panel)"
  echo "$gp" | grep -q '"activeLevel":2' || fail "after $stop: wrong level: $gp"
  same "$(t "$gp")" 5.0 || fail "after $stop: next level not 3 s after the reward: $gp"
done

# The real path: menus, level 1, failed, Skip Level pressed, a rewarded ad shown and earned.
cat > "$tmp/ad.txt" <<'SCRIPT'
at 0.1 adnet 1 show_s=0.5 load_s=0.2 fill=1 reward=earned
at 3.5 press acceptButton
at 4.5 press levelsButton
at 5.5 press level1
at 12.0 call GamePlayManager.GameOver
at 14.0 press skipButton
SCRIPT
out=$("$bin" --headless --seconds 19 --trace - --data-dir "$tmp/ad" --script "$tmp/ad.txt") || fail "ad run failed"
reward=$(line '"kind":"adnet","network":1,"event":"reward","format":"rewarded"')
gp=$(echo "$out" | grep '"kind":"scene","name":"GamePlay"' | sed -n 2p)
[ -n "$gp" ] || fail "the rewarded skip never loaded the next level"
echo "$gp" | grep -q '"activeLevel":2' || fail "wrong level after the skip: $gp"
line '"kind":"store","key":"unlockedLevels","value":2' >/dev/null
echo "$gp" | grep -q '"activeLevel":2' || fail "wrong level after the skip: $gp"
awk -v a="$(t "$gp")" -v b="$(t "$reward")" 'BEGIN { exit !(a > b + 2.9) }' ||
  fail "next level came too early: reward $(t "$reward"), GamePlay $(t "$gp")"
echo "ok"
