#!/usr/bin/env bash
# The back key pressed while a full-screen ad is up closes the ad and reaches nothing beneath
# it: the main menu's exit prompt stays shut; the next press, with the ad gone, opens it.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
line() { echo "$out" | grep -E -m1 "$1" || fail "no line matching $1"; }
t() { echo "$1" | sed -E 's/^\{"t":([0-9.]+),.*/\1/'; }

printf 'at 3.5 press acceptButton\nat 3.8 quit\n' > "$tmp/consent.txt"
"$bin" --headless --seconds 5 --data-dir "$tmp/d" --script "$tmp/consent.txt" >/dev/null || fail "consent run failed"

# The vehicles move shows an interstitial 1.5 s after the press (up to 20 s); the menu's own exit
# prompt is one back press away until the move, 3 s after the press.
cat > "$tmp/s.txt" <<'SCRIPT'
at 0.1 adnet 1 show_s=20 load_s=0.2 fill=1
at 4.0 press vehiclesButton
at 6.0 key back
at 6.5 key back
SCRIPT
out=$("$bin" --headless --seconds 7 --trace - --data-dir "$tmp/d" --script "$tmp/s.txt") || fail "run failed"
line '"adnet","network":1,"event":"show","format":"interstitial"' >/dev/null
closed=$(line '"adnet","network":1,"event":"closed","format":"interstitial"')
awk -v a="$(t "$closed")" 'BEGIN { exit !(a >= 6.0 && a < 6.1) }' || fail "Esc did not close the ad: $closed"
opened=$(line '"object":"exitPanel","value":true')
[ "$(t "$opened")" = "6.5" ] || fail "the back key that closed the ad also reached the menu: $opened"
echo "ok"
