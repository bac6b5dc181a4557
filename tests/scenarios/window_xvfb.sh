#!/usr/bin/env bash
# The game in a real X window on a virtual screen: a player's clicks and keys, pushed as SDL
# events, take it from the splash to a race start; the window opens without falling back to
# headless; screenshots taken in the window match headless ones pixel for pixel.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
if ! command -v xvfb-run >/dev/null; then echo "skipped: xvfb-run is not installed"; exit 0; fi
xrun() { env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1280x720x24" "$@"; }

tests_bin="$(dirname "$bin")/../tests/test_app"
if [ -x "$tests_bin" ]; then
  xrun "$tests_bin" --gtest_filter='WindowRun.*' >"$tmp/window_test.log" 2>&1 ||
    { tail -30 "$tmp/window_test.log"; fail "the windowed run did not reach the race"; }
fi

xrun "$bin" --seconds 4.5 --screenshot 1:"$tmp/w_splash.png" --screenshot 4.2:"$tmp/w_menu.png" \
  --data-dir "$tmp/w" >"$tmp/w.out" 2>&1 || { cat "$tmp/w.out"; fail "windowed run failed"; }
grep -q -E "No display|No window" "$tmp/w.out" && { cat "$tmp/w.out"; fail "no window opened"; }
"$bin" --headless --seconds 4.5 --screenshot 1:"$tmp/h_splash.png" --screenshot 4.2:"$tmp/h_menu.png" \
  --data-dir "$tmp/h" >"$tmp/h.out" 2>&1 || { cat "$tmp/h.out"; fail "headless run failed"; }
for s in splash menu; do
  [ -s "$tmp/w_$s.png" ] || fail "no windowed $s screenshot"
  cmp -s "$tmp/w_$s.png" "$tmp/h_$s.png" || fail "windowed and headless $s screenshots differ"
done
echo "ok"
