#!/usr/bin/env bash
# Ctrl-C and kills end a windowed game on a virtual X screen in every state: on the main menu,
# during a level's story, and with the pause panel open. Each run ends with the shell's 130 (SIGINT)
# or 143 (SIGTERM), having quit as a player leaving does (the trace's quit line and the exit's
# analytics event), its trace whole. The games are background jobs of a script, which start with
# SIGINT ignored: the game must stop on it all the same.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
if ! command -v xvfb-run >/dev/null; then echo "skipped: xvfb-run is not installed"; exit 0; fi

printf 'at 2 press pauseButton\n' >"$tmp/pause.txt"
cat >"$tmp/inside.sh" <<'INSIDE'
set -u
bin="$1"; tmp="$2"
# name signal status "trace text of the state to stop in" game arguments...
one() {
  local name=$1 sig=$2 want=$3 state=$4; shift 4
  # The trace on a line-buffered stdout, so that each line is there as soon as it is written
  # (stdbuf preloads a library, which a sanitizer build must be told to allow).
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" stdbuf -oL "$bin" --seconds 600 --seed 3 --data-dir "$tmp/$name" --trace - "$@" >"$tmp/$name.jsonl" 2>"$tmp/$name.out" &
  local game=$!
  for _ in $(seq 300); do grep -qF -- "$state" "$tmp/$name.jsonl" 2>/dev/null && break; sleep 0.1; done
  grep -qF -- "$state" "$tmp/$name.jsonl" || { echo "$name: never reached $state"; kill -9 $game; return 1; }
  sleep 0.5
  kill -s "$sig" $game
  for _ in $(seq 100); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  kill -0 $game 2>/dev/null && { echo "$name: still running 10 s after SIG$sig"; kill -9 $game; }
  wait $game
  local status=$?
  [ $status -eq "$want" ] || { echo "$name: SIG$sig gave status $status, not $want"; return 1; }
}
one menu INT 130 '"name":"MainMenu"' || exit 1
one story INT 130 '"object":"dialogBox","value":true' --level 1 || exit 1
one pause INT 130 '"object":"pausePanel","value":true' --level 6 --script "$tmp/pause.txt" || exit 1
one pause_term TERM 143 '"object":"pausePanel","value":true' --level 6 --script "$tmp/pause.txt" || exit 1
INSIDE

env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1280x720x24" bash "$tmp/inside.sh" "$bin" "$tmp" >"$tmp/inside.log" 2>&1 ||
  { cat "$tmp/inside.log"; for f in "$tmp"/*.out; do echo "== $f"; cat "$f"; done; fail "a signal did not end the window"; }

for name in menu story pause pause_term; do
  grep -q -E "No display|No window" "$tmp/$name.out" && { cat "$tmp/$name.out"; fail "$name: no window opened"; }
  python3 - "$tmp/$name.jsonl" <<'CHECK' || fail "$name: the run did not quit as a player leaving does"
import json, sys
data = open(sys.argv[1]).read()
assert data.endswith("\n"), "the trace ends mid-line"
lines = [json.loads(l) for l in data.splitlines()]
quits = [n for n, l in enumerate(lines) if l["kind"] == "quit"]
assert len(quits) == 1, f"{len(quits)} quit lines"
assert any(l["kind"] == "analytics" and l.get("id", "").startswith("GameExitted:") for l in lines[quits[0]:]), \
    "no exit event after the quit"
CHECK
done
grep -q "Interrupted (SIGINT)" "$tmp/pause.out" || { cat "$tmp/pause.out"; fail "SIGINT is not named"; }
grep -q "Terminated (SIGTERM)" "$tmp/pause_term.out" || { cat "$tmp/pause_term.out"; fail "SIGTERM is not named"; }
echo "window_signals: ok"
