#!/usr/bin/env bash
# The test programs open no browser on a desktop: with a fake xdg-open first on PATH and no
# launcher named, the menus' and services' tests (Rate Us, store links, promotions) reach only
# the tests' own recorder.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
tests="$(dirname "$bin")/../tests"
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> %s/opened\n' "$tmp" > "$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
for t in test_game_frontend test_game_services; do
  [ -x "$tests/$t" ] || fail "no $t"
  env -u TC_URL_LAUNCHER PATH="$tmp/bin:$PATH" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \
    "$tests/$t" >"$tmp/$t.log" 2>&1 || { tail -20 "$tmp/$t.log"; fail "$t failed"; }
done
[ -s "$tmp/opened" ] && fail "the tests opened $(wc -l < "$tmp/opened") addresses in the browser: $(head -3 "$tmp/opened")"
echo "ok"
