#!/usr/bin/env bash
# The back key pressed while a full-screen ad is up belongs to the ad alone: it closes the ad
# (once the ad's countdown allows) and reaches nothing beneath it.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
# Interstitials seconds into a session: the frequency cap is turned off here.
fail() { echo "FAIL: $*"; exit 1; }
echo '{"ads": {"interstitialCap": {"intervalS": 0, "sessionStartS": 0}}}' > "$tmp/nocap.json"
line() { echo "$out" | grep -E -m1 "$1" || fail "no line matching $1"; }
t() { echo "$1" | sed -E 's/^\{"t":([0-9.]+),.*/\1/'; }

printf 'at 3.5 press acceptButton\nat 3.8 quit\n' > "$tmp/consent.txt"
"$bin" --config "$tmp/nocap.json" --headless --seconds 5 --data-dir "$tmp/d" --script "$tmp/consent.txt" >/dev/null || fail "consent run failed"

# The vehicles move shows an interstitial 1.5 s after the press (up to 20 s) and opens the vehicle
# selection 3 s of menu time after it: the move stands still while the ad is up. Esc during the
# ad's countdown is swallowed; once the ad can be closed, Esc closes it and nothing else (the move
# goes on); Esc in the vehicle selection goes back to the main menu.
cat > "$tmp/s.txt" <<'SCRIPT'
at 0.1 adnet 1 show_s=20 load_s=0.2 fill=1
at 4.0 press vehiclesButton
at 6.0 key back
at 9.0 key back
at 9.5 key back
at 11.5 key back
SCRIPT
out=$("$bin" --config "$tmp/nocap.json" --headless --seconds 12 --trace - --data-dir "$tmp/d" --script "$tmp/s.txt") || fail "run failed"
shown=$(line '"adnet","network":1,"event":"show","format":"interstitial"')
closed=$(line '"adnet","network":1,"event":"closed","format":"interstitial"')
awk -v a="$(t "$closed")" 'BEGIN { exit !(a >= 9.0 && a < 9.1) }' ||
  fail "Esc should close the ad once its countdown ran out (shown $(t "$shown")): $closed"
echo "$out" | grep -q '"object":"exitPanel","value":true' && fail "the back key under the ad reached the main menu"
vs=$(line '"kind":"scene","name":"VehicleSelection"')
awk -v a="$(t "$vs")" 'BEGIN { exit !(a >= 10.4 && a < 10.6) }' ||
  fail "the move should come 1.5 s of menu time after the ad closed: $vs"
menu=$(echo "$out" | grep '"kind":"scene","name":"MainMenu"' | sed -n 2p)
[ "$(t "$menu")" = "11.5" ] || fail "Esc in the vehicle selection should go back to the main menu: $menu"
echo "ok"
