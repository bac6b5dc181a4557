#!/usr/bin/env bash
# Keys are bound by their place on the keyboard: under a French (AZERTY) layout on a virtual X
# screen, holding the key in W's place (which that layout labels Z) throttles the player's bike
# on a ride; holding the key the layout labels W (in Z's place) does not. Real key
# events from xdotool, read by the game's window. The window also carries the desktop entry's
# class and an icon. A windowed run on the system's own audio keeps ALSA's messages off the
# terminal: when no device opens, one log line says the dummy driver plays instead.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
for tool in xvfb-run setxkbmap xdotool xprop; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

cat >"$tmp/inside.sh" <<'INSIDE'
set -u
bin="$1"; tmp="$2"; held="$3"
setxkbmap fr || exit 90
# Some X servers keep their first keymap whatever a client uploads: then there is nothing to test.
setxkbmap -query | grep -q '^layout: *fr' || { echo "the X server ignored setxkbmap fr" >"$tmp/ignored"; }
"$bin" --seconds 8 --level 6 --rider 1 --seed 5 --data-dir "$tmp/d-$held" --trace "$tmp/$held.jsonl" \
  >"$tmp/$held.out" 2>&1 &
game=$!
for _ in $(seq 100); do win=$(xdotool search --name "Throttle City" 2>/dev/null | head -1); [ -n "$win" ] && break; sleep 0.1; done
[ -n "$win" ] || exit 91
xprop -id "$win" WM_CLASS _NET_WM_ICON >"$tmp/xprop-$held.txt" 2>&1
xdotool windowfocus --sync "$win" 2>/dev/null || true
# Level 6 is a ride that starts at once, without a countdown.
sleep 1
xdotool keydown "$held"; sleep 3; xdotool keyup "$held"
wait $game
INSIDE

# Under the French layout the keysym z sits in W's place and w in Z's.
for held in z w; do
  env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 1280x720x24" bash "$tmp/inside.sh" "$bin" "$tmp" $held
  status=$?
  [ $status -eq 0 ] || { cat "$tmp/$held.out" 2>/dev/null; fail "the windowed run with '$held' held ended with $status"; }
done

top() {  # the highest speed shown during the run (0 when the speed never showed)
  { echo 0; grep -o '"object":"speedText","text":"[0-9]* km/h"' "$tmp/$1.jsonl" | grep -o '[0-9]* km' | tr -d ' km'; } | sort -n | tail -1
}
env -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER -u DISPLAY -u WAYLAND_DISPLAY \
  xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --seconds 2 --data-dir "$tmp/audio" >"$tmp/audio.out" 2>&1 ||
  { cat "$tmp/audio.out"; fail "the windowed run on the system's audio failed"; }
grep -q "ALSA" "$tmp/audio.out" && { cat "$tmp/audio.out"; fail "ALSA's messages reached the terminal"; }
[ "$(grep -c 'audio:' "$tmp/audio/throttle.log")" -le 1 ] || { cat "$tmp/audio/throttle.log"; fail "more than one audio line"; }
grep -q 'audio:.*dummy' "$tmp/audio/throttle.log" || grep -q "sound is off" "$tmp/audio/throttle.log" ||
  echo "(an audio device opened here)"
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z (INFO |ERROR|DEBUG) ' "$tmp/audio/throttle.log" ||
  [ ! -s "$tmp/audio/throttle.log" ] || { cat "$tmp/audio/throttle.log"; fail "log lines lack a UTC time and a level"; }
grep -q 'WM_CLASS(STRING) = "org.example.ThrottleCity", "org.example.ThrottleCity"' "$tmp/xprop-z.txt" ||
  { cat "$tmp/xprop-z.txt"; fail "the window's class is not the desktop entry's StartupWMClass"; }
grep -q 'Icon (64 x 64)' "$tmp/xprop-z.txt" || { head -3 "$tmp/xprop-z.txt"; fail "the window has no icon"; }
if [ -e "$tmp/ignored" ]; then
  echo "keys_by_place: window class and icon ok; layout part skipped: $(cat "$tmp/ignored")"
  exit 0
fi
[ "$(top z)" -ge 40 ] || fail "the key in W's place did not throttle (top speed $(top z) km/h)"
[ "$(top w)" -lt 10 ] || fail "the key labelled W, in Z's place, throttled (top speed $(top w) km/h)"
echo "keys_by_place: ok"
