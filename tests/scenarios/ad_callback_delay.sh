#!/usr/bin/env bash
# Delays started from an ad network's callback count from the frame the callback arrives in:
# the rewarded skip's 3 s scene change comes exactly 3.000 s after the reward is reported.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
line() { echo "$out" | grep -E -m1 "$1" || fail "no line matching $1"; }
t() { echo "$1" | sed -E 's/^\{"t":([0-9.]+),.*/\1/'; }

cat > "$tmp/ad.txt" <<'SCRIPT'
at 0.1 adnet 1 show_s=0.5 load_s=0.2 fill=1 reward=earned
at 3.5 press acceptButton
at 4.5 press levelsButton
at 5.5 press level1
at 13.0 call GamePlayManager.ShowRewardedAd   # while riding: the clock runs
SCRIPT
out=$("$bin" --headless --seconds 18 --trace - --data-dir "$tmp/d" --script "$tmp/ad.txt") || fail "run failed"
reward=$(line '"kind":"adnet","network":1,"event":"reward","format":"rewarded"')
paid=$(line '"kind":"store","key":"unlockedLevels","value":2')
[ "$(t "$paid")" = "$(t "$reward")" ] || fail "reward reported at $(t "$reward") but paid at $(t "$paid")"
gp=$(echo "$out" | grep '"kind":"scene","name":"GamePlay"' | sed -n 2p)
[ -n "$gp" ] || fail "no next level"
awk -v a="$(t "$gp")" -v b="$(t "$reward")" 'BEGIN { d = a - b - 3; if (d < 0) d = -d; exit !(d < 0.0005) }' ||
  fail "next level $(t "$gp") is not 3.000 s after the reward $(t "$reward")"
echo "ok"
