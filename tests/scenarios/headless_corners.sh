#!/usr/bin/env bash
# Runs without a display or ended from outside:
# - no display and nothing that ends the run: a message naming what to do instead, status 2, at once;
# - SIGTERM / SIGINT during a headless run: status 143 / 130, and the trace ends on a whole line
#   (every line parses as JSON);
# - a build's binary copied with its content marker to a folder outside the source tree finds the
#   content; without the marker it stops with 4, naming the places it looked and --content.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

start=$(date +%s%N)
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --data-dir "$tmp/n" >"$tmp/none.out" 2>&1
status=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $status -eq 2 ] || { cat "$tmp/none.out"; fail "no display, no flags: status $status, not 2"; }
[ $ms -lt 1000 ] || fail "no display, no flags: took $ms ms"
grep -q -- "--headless --autoplay" "$tmp/none.out" && grep -q "./run" "$tmp/none.out" ||
  { cat "$tmp/none.out"; fail "the message does not say what to run instead"; }
[ -e "$tmp/n" ] && fail "the refused run created its data folder"

for sig in TERM:143 INT:130; do
  name=${sig%%:*}; want=${sig##*:}
  env -u DISPLAY "$bin" --headless --seconds 100000 --seed 1 --data-dir "$tmp/$name" \
    --trace "$tmp/$name.jsonl" >"$tmp/$name.out" 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ -s "$tmp/$name.jsonl" ] && break; sleep 0.05; done
  sleep 0.3
  kill -s "$name" $pid
  wait $pid
  status=$?
  [ $status -eq "$want" ] || { cat "$tmp/$name.out"; fail "SIG$name: status $status, not $want"; }
  python3 - "$tmp/$name.jsonl" <<'CHECK' || fail "SIG$name left a damaged trace"
import json, sys
data = open(sys.argv[1]).read()
assert data.endswith("\n"), "the trace ends mid-line"
lines = data.splitlines()
assert len(lines) > 10, "too short a trace"
for n, line in enumerate(lines, 1):
    json.loads(line)
CHECK
done

mkdir -p "$tmp/elsewhere/bin"
cp "$bin" "$tmp/elsewhere/bin/"
cp "$(dirname "$bin")/throttle-content.txt" "$tmp/elsewhere/bin/"
(cd "$tmp" && "$tmp/elsewhere/bin/throttle" --headless --seconds 5 --data-dir "$tmp/e" --trace "$tmp/e.jsonl") \
  >"$tmp/e.out" 2>&1 || { cat "$tmp/e.out"; fail "the binary beside its marker found no content"; }
grep -q '"name":"MainMenu"' "$tmp/e.jsonl" || fail "the moved binary never reached the main menu"
rm "$tmp/elsewhere/bin/throttle-content.txt"
"$tmp/elsewhere/bin/throttle" --headless --seconds 1 --data-dir "$tmp/e" >"$tmp/m.out" 2>&1
status=$?
[ $status -eq 4 ] || { cat "$tmp/m.out"; fail "without content: status $status, not 4"; }
for want in "$tmp/elsewhere/share/throttle-city" "content/ in every folder above $tmp/elsewhere/bin" "--content"; do
  grep -qF -- "$want" "$tmp/m.out" || { cat "$tmp/m.out"; fail "the message does not name '$want'"; }
done
echo "headless_corners: ok"
