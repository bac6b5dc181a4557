#!/usr/bin/env bash
# Two games on one data folder: the second, started while the first rides level 8 to its end,
# says the game is already running and ends with 0 without writing anything there (no trace, the
# log not rotated); the first's win and best time are stored. A game on another data folder runs
# beside it. The lock goes with the process: after a kill -9 the next game starts normally. In a
# window (virtual X screen), the second game says it in a message box and ends with 0 once it is
# closed.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'kill -9 $first 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
first=0
d="$tmp/d"

# The first ride lasts long enough in wall time for the second to start beside it: it takes
# screenshots, which draw frames.
"$bin" --headless --seconds 190 --level 8 --rider 2 --seed 3 --autopilot --data-dir "$d" \
  --trace "$tmp/first.jsonl" --screenshot 150:"$tmp/late.png" >"$tmp/first.out" 2>&1 &
first=$!
for _ in $(seq 200); do grep -q '"name":"GamePlay"' "$tmp/first.jsonl" 2>/dev/null && break; sleep 0.05; done
grep -q '"name":"GamePlay"' "$tmp/first.jsonl" || fail "the first game never reached GamePlay"
log_before=$(stat -c %i "$d/throttle.log")
"$bin" --headless --seconds 5 --data-dir "$d" --trace "$tmp/second.jsonl" >"$tmp/second.out" 2>&1
status=$?
kill -0 $first 2>/dev/null || fail "the first game ended before the second was started (too fast to test)"
[ $status -eq 0 ] || { cat "$tmp/second.out"; fail "the second game ended with $status, not 0"; }
grep -q "already running with the data folder $d" "$tmp/second.out" || { cat "$tmp/second.out"; fail "no message"; }
[ -e "$tmp/second.jsonl" ] && fail "the second game wrote its trace"
[ -e "$d/throttle.log.1" ] && fail "the second game rotated the first's log"
[ "$(stat -c %i "$d/throttle.log")" = "$log_before" ] || fail "the first's log was replaced"

"$bin" --headless --seconds 2 --data-dir "$tmp/other" >"$tmp/other.out" 2>&1 ||
  { cat "$tmp/other.out"; fail "a game on another data folder did not run beside the first"; }
grep -q "already running" "$tmp/other.out" && fail "another data folder was seen as locked"

wait $first || { cat "$tmp/first.out"; fail "the first game failed"; }
grep -q '^bestTime8=[1-9]' "$d/settings.dat" || { cat "$d/settings.dat"; fail "no best time stored for level 8"; }
grep -q '^unlockedLevels=9$' "$d/settings.dat" || { cat "$d/settings.dat"; fail "the win did not unlock level 9"; }

# A killed game's lock is gone with it.
"$bin" --headless --seconds 100000 --data-dir "$d" >/dev/null 2>&1 &
first=$!
sleep 0.5
kill -9 $first; wait $first 2>/dev/null
"$bin" --headless --seconds 1 --data-dir "$d" >"$tmp/after.out" 2>&1 || { cat "$tmp/after.out"; fail "no start after a kill"; }
grep -q "already running" "$tmp/after.out" && fail "a killed game's lock outlived it"

if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v xwininfo >/dev/null; then
  cat >"$tmp/window.sh" <<'INSIDE'
set -u
bin="$1"; tmp="$2"
SDL_AUDIODRIVER=dummy "$bin" --seconds 20 --data-dir "$tmp/w" >/dev/null 2>&1 &
first=$!
for _ in $(seq 100); do [ -n "$(xdotool search --name 'Throttle City' 2>/dev/null)" ] && break; sleep 0.1; done
SDL_AUDIODRIVER=dummy "$bin" --data-dir "$tmp/w" >"$tmp/w2.out" 2>&1 &
second=$!
# The box: a top-level window of that name without the game's class (xwininfo lists both); its
# only button, OK, sits at its bottom centre.
geometry=""
for _ in $(seq 100); do
  geometry=$(xwininfo -root -children | grep '"Throttle City": ()' | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+' | head -1)
  [ -n "$geometry" ] && break; sleep 0.1
done
[ -n "$geometry" ] || { echo "no message box"; kill $second $first; exit 91; }
IFS='x+' read -r w h x y <<<"$geometry"
xdotool mousemove $((x + w / 2)) $((y + h - 27)) click 1
for _ in $(seq 50); do kill -0 $second 2>/dev/null || break; sleep 0.1; done
kill -0 $second 2>/dev/null && { kill $second; echo "the box did not close the second game"; exit 92; }
wait $second; status=$?
kill $first; wait $first
exit $status
INSIDE
  env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1280x720x24" \
    bash "$tmp/window.sh" "$bin" "$tmp" >"$tmp/window.out" 2>&1
  status=$?
  [ $status -eq 0 ] || { cat "$tmp/window.out" "$tmp/w2.out"; fail "the windowed second game: status $status"; }
  grep -q "already running" "$tmp/w2.out" || fail "the windowed second game gave no message"
fi
echo "one_game_per_data_folder: ok"
