#!/usr/bin/env bash
# A full-screen ad holds everything beneath it: the interstitial that comes up on the way into
# level 6 keeps the level from starting until it closes (its clock first moves after), and one
# shown while riding with the throttle held leaves the clock, the speed and the bike where they
# were until it closes; then the ride goes on.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
# Interstitials seconds into a session: the frequency cap is turned off here.
fail() { echo "FAIL: $*"; exit 1; }
echo '{"ads": {"interstitialCap": {"intervalS": 0, "sessionStartS": 0}}}' > "$tmp/nocap.json"
t() { echo "$1" | sed -E 's/^\{"t":([0-9.]+),.*/\1/'; }
# Moves of the level's clock, speed read-out and race texts between two times (exclusive).
moves() { echo "$out" | grep -E '"object":"(text|speedText|countDownTxt)"' |
  awk -v a="$1" -v b="$2" -F'[:,]' '{ if ($2 > a && $2 < b) n++ } END { print n + 0 }'; }

echo "at 0.5 call GamePlayManager.testReward" > "$tmp/unlock.txt"
"$bin" --config "$tmp/nocap.json" --headless --level 5 --seconds 1 --data-dir "$tmp/d" --script "$tmp/unlock.txt" >/dev/null 2>&1 ||
  fail "could not unlock level 6"
cat > "$tmp/s.txt" <<'SCRIPT'
at 0.1 adnet 1 show_s=6 load_s=0.2 fill=1
at 3.5 press acceptButton
at 4.5 press levelsButton
at 5.5 press level6
at 5.6 drive 1 0.3
at 24.0 call GamePlayManager.showAd
SCRIPT
out=$("$bin" --config "$tmp/nocap.json" --headless --seconds 40 --trace - --data-dir "$tmp/d" --script "$tmp/s.txt") || fail "run failed"
shows=$(echo "$out" | grep '"kind":"adnet","network":1,"event":"show","format":"interstitial"')
closes=$(echo "$out" | grep '"kind":"adnet","network":1,"event":"closed","format":"interstitial"')
[ "$(echo "$shows" | wc -l)" -ge 2 ] || fail "expected two interstitials: $shows"
level=$(echo "$out" | grep -m1 '"kind":"scene","name":"GamePlay"')
tick=$(echo "$out" | grep -m1 '"object":"text","text":"2:29"')
first_close=$(t "$(echo "$closes" | sed -n 1p)")
awk -v a="$(t "$level")" -v b="$first_close" 'BEGIN { exit !(a > b) }' ||
  fail "level 6 started at $(t "$level") under the ad that closed at $first_close"
awk -v a="$(t "$tick")" -v b="$first_close" 'BEGIN { exit !(a > b) }' || fail "the clock ran under the ad"
s2=$(t "$(echo "$shows" | sed -n 2p)"); c2=$(t "$(echo "$closes" | sed -n 2p)")
[ -n "$c2" ] || fail "the second ad never closed"
n=$(moves "$s2" "$c2")
[ "$n" -eq 0 ] || fail "$n moves of the clock or speed under the ad shown at $s2 (closed $c2)"
n=$(moves "$c2" 40)
[ "$n" -gt 0 ] || fail "the ride did not go on after the ad"
echo "ok"
