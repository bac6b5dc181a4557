#!/usr/bin/env bash
# A player's first run through the menus, on the real executable: splash, consent, the exit
# panel, the rider carousel, the level selection's locks and the timed moves with their adverts,
# into "GamePlay" with the chosen level and bike; then a second run with the consent stored.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# First trace line matching a pattern (grep -E), or fail.
line() { echo "$out" | grep -E -m1 "$1" || fail "no line matching $1"; }
t() { echo "$1" | sed -E 's/^\{"t":([0-9.]+),.*/\1/'; }
# |a - b| within one frame plus rounding.
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 0.018) }'; }

cat > "$tmp/first.txt" <<'SCRIPT'
at 3.5 key back              # consent not answered yet: nothing
at 4.0 press acceptButton
at 4.5 key back
at 4.7 key back
at 5.0 press noButton
at 5.5 press playButton
at 6.0 press prevButton      # bike 9
at 6.2 press prevButton      # 8
at 6.4 press prevButton      # 7
at 7.0 press selectBtn       # level selection at 10.0
at 11.0 press level2         # locked on a fresh install
at 11.5 press lockedClose
at 12.0 press level1         # GamePlay at 16.0, and the time its interstitial is up
SCRIPT
out=$("$bin" --headless --seconds 20 --trace - --data-dir "$tmp/d" --script "$tmp/first.txt") || fail "first run failed"

near "$(t "$(line '"kind":"scene","name":"MainMenu"')")" 3.0 || fail "main menu not at 3.0 s"
line '"kind":"store","key":"unlockedLevels","value":1' >/dev/null
[ "$(echo "$out" | grep -c '"object":"exitPanel","value":true')" -eq 1 ] || fail "exit panel should open once, after consent"
near "$(t "$(line '"object":"exitPanel","value":true')")" 4.5 || fail "exit panel opened before consent"
line '"t":4.0,.*"kind":"store","key":"ConsentSet","value":1' >/dev/null
line '"t":4.0,.*"kind":"store","key":"privacy","value":1' >/dev/null
line '"t":4.0,.*"kind":"ad","op":"initializeSDK"' >/dev/null
line '"kind":"analytics","event":"design","id":"screenName:CharacterSelection"' >/dev/null
line '"t":7.0,.*"kind":"ad","op":"showMREC"' >/dev/null
near "$(t "$(line '"kind":"scene","name":"LevelSelection"')")" 10.0 || fail "level selection not 3 s after select"
line '"t":11.0,.*"kind":"active","object":"lockedPanel","value":true' >/dev/null
gp=$(line '"kind":"scene","name":"GamePlay"')
# The move stands still while the interstitial is up.
held=$(awk -v a="$(t "$(line '"adnet","network":1,"event":"show","format":"interstitial"')")" \
  -v b="$(t "$(line '"adnet","network":1,"event":"closed","format":"interstitial"')")" 'BEGIN { print b - a }')
near "$(t "$gp")" "$(awk -v h="$held" 'BEGIN { print 16.0 + h }')" ||
  fail "GamePlay not 4 s of menu time after the level press (the ad held it $held s): $gp"
echo "$gp" | grep -q '"activeLevel":1,"activeCharacter":7' || fail "wrong level or bike: $gp"
near "$(t "$(line '"kind":"ad","op":"showPlayButtonInterstitial"')")" 13.5 || fail "no interstitial at 1.5 s"

# Second run, same data: consent is stored, so analytics and ads start with the menu and the
# back key works at once; main menu -> vehicle selection follows its advert timeline.
cat > "$tmp/second.txt" <<'SCRIPT'
at 3.5 key back
at 3.7 press noButton
at 4.0 press vehiclesButton
at 10.0 press nextButton
at 11.0 quit
SCRIPT
out=$("$bin" --headless --seconds 12 --trace - --data-dir "$tmp/d" --script "$tmp/second.txt") || fail "second run failed"
echo "$out" | grep -q '"kind":"store","key":"unlockedLevels"' && fail "stored progress was rewritten"
near "$(t "$(line '"kind":"analytics","event":"init"')")" 3.017 || fail "analytics not started with the menu"
near "$(t "$(line '"object":"exitPanel","value":true')")" 3.5 || fail "back key blocked with stored consent"
near "$(t "$(line '"kind":"ad","op":"showPlayButtonInterstitial"')")" 5.5 || fail "no interstitial at 1.5 s"
held=$(awk -v a="$(t "$(line '"adnet","network":1,"event":"show","format":"interstitial"')")" \
  -v b="$(t "$(line '"adnet","network":1,"event":"closed","format":"interstitial"')")" 'BEGIN { print b - a }')
near "$(t "$(line '"kind":"scene","name":"VehicleSelection"')")" "$(awk -v h="$held" 'BEGIN { print 7.0 + h }')" ||
  fail "vehicle selection not at 3 s of menu time (the ad held it $held s)"
line '"kind":"text","object":"carName","text":"VirarEved Erozi"' >/dev/null
line '"kind":"log","level":"plain","text":"currentCar: 2"' >/dev/null
line '"kind":"quit"' >/dev/null
echo "ok"
