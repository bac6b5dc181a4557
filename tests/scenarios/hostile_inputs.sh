#!/usr/bin/env bash
# Hostile flags, files and content: each case must end in bounded time and memory with its exit
# status and a message naming what is wrong (2 bad command line, 3 scenario error, 4 bad content
# or config), or, for damaged files in the data folder, run on with the file named in the log.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A copy of the content folder whose files are links to the shipped ones, with one file replaced.
content_with() {  # DIR RELATIVE-FILE: DIR gets links to everything but RELATIVE-FILE
  local dir="$1" skip="$2"
  mkdir -p "$dir"
  (cd "$repo/content" && find . -type f) | while read -r f; do
    [ "${f#./}" = "$skip" ] && continue
    mkdir -p "$dir/$(dirname "$f")"
    ln -s "$repo/content/${f#./}" "$dir/$f"
  done
}

# Address space per run: 2.5 GB, unless the build cannot start within it (AddressSanitizer reserves
# terabytes of shadow memory; its own allocator then refuses runaway allocations).
limit=2500000
{ (ulimit -v "$limit"; "$bin" --version) >/dev/null 2>&1; } 2>/dev/null || limit=unlimited

# expect STATUS TEXT ARGS...: the run ends within 30 s and the address space above with STATUS and
# TEXT somewhere in its output.
expect() {
  local want="$1" text="$2"; shift 2
  local out="$tmp/out.txt"
  (ulimit -v "$limit"; timeout 30 "$bin" --headless --data-dir "$tmp/data-$RANDOM" "$@" >"$out" 2>&1)
  local got=$?
  if [ "$got" != "$want" ]; then
    fail "$* -> exit $got, expected $want: $(head -c 300 "$out")"
  elif ! grep -qF -- "$text" "$out"; then
    fail "$* -> exit $got without '$text': $(head -c 300 "$out")"
  fi
}

# Flags.
expect 2 "--dt" --dt nan --seconds 1
expect 2 "--dt" --dt inf --seconds 1
expect 2 "--seconds" --seconds nan
expect 2 "--seconds" --seconds inf
expect 2 "--seed" --seed -1 --seconds 1
expect 2 "--seed" --seed 18446744073709551616 --seconds 1
expect 2 "--window" --window 80x60 --seconds 1
expect 2 "--window" --window 1280 --seconds 1
expect 2 "--window" --window 99999999999x1 --seconds 1
expect 2 "--window" --window -1280x720 --seconds 1
expect 2 "--quality" --quality ultra --seconds 1
for bad in 49 101 0 -50 abc 75.5 ""; do
  expect 2 "--render-scale" --render-scale "$bad" --seconds 1
done
expect 2 "cannot be combined" --fullscreen --window 1280x720 --seconds 1
expect 2 "--demo" --demo --seconds 1

# Scenario lines.
printf 'at 0.1 drive nan nan\n' >"$tmp/drive-nan.txt"
expect 3 "drive-nan.txt:1" --level 1 --seconds 2 --script "$tmp/drive-nan.txt"
printf 'at nan quit\n' >"$tmp/time-nan.txt"
expect 3 "time-nan.txt:1" --seconds 2 --script "$tmp/time-nan.txt"

# Service settings: special files, integers wider than their field.
mkfifo "$tmp/config.fifo"
expect 4 "config.fifo" --seconds 1 --config "$tmp/config.fifo"
expect 4 "/dev/zero" --seconds 1 --config /dev/zero
echo '{"analytics": {"maxQueue": 4294967297}}' >"$tmp/queue.json"
expect 4 "/analytics/maxQueue" --seconds 1 --config "$tmp/queue.json"
echo '{"web": {"totalTimeoutMs": 4294967296}}' >"$tmp/timeout.json"
expect 4 "/web/totalTimeoutMs" --seconds 1 --config "$tmp/timeout.json"
echo '{"ads": {"bannerPosition1": -4294967296}}' >"$tmp/banner.json"
expect 4 "/ads/bannerPosition1" --seconds 1 --config "$tmp/banner.json"

# A scene nested 10,000 levels deep.
content_with "$tmp/deep" scenes/MainMenu.json
python3 -c "
import sys
n = 10000
sys.stdout.write('{\"name\": \"MainMenu\", \"objects\": [' + '{\"name\": \"o\", \"children\": [' * n + ']}' * n + ']}')
" >"$tmp/deep/scenes/MainMenu.json"
expect 4 "MainMenu.json: /objects/0/children/0" --seconds 1 --content "$tmp/deep" --scene MainMenu

# Broken level data: exit 4 naming the file and the field.
content_with "$tmp/nolevel" levels/level03.json
expect 4 "level03.json" --seconds 1 --content "$tmp/nolevel" --level 3
level() {  # NAME PYTHON-EXPRESSION-CHANGING-d
  content_with "$tmp/$1" levels/level03.json
  python3 -c "
import json
d = json.load(open('$repo/content/levels/level03.json'))
$2
json.dump(d, open('$tmp/$1/levels/level03.json', 'w'))"
}
level onepoint "d['centerline'] = d['centerline'][:1]"
expect 4 "level03.json: /centerline" --seconds 1 --content "$tmp/onepoint" --level 3
level wide "d['width'] = 500"
expect 4 "level03.json: /width" --seconds 1 --content "$tmp/wide" --level 3
level long "d['centerline'].append([60000, 0])"
expect 4 "level03.json: /centerline" --seconds 1 --content "$tmp/long" --level 3
level unknownkey "d['lenght'] = 3"
expect 4 "level03.json: /lenght" --seconds 1 --content "$tmp/unknownkey" --level 3
level unknownkind "d['kind'] = 'sprint'"
expect 4 "level03.json: /kind" --seconds 1 --content "$tmp/unknownkind" --level 3
# Every field is checked against its kind and range: name | change | the JSON path named.
while IFS='|' read -r name change path; do
  level "$name" "$change"
  expect 4 "level03.json: $path" --seconds 1 --content "$tmp/$name" --level 3
done <<'TABLE'
theme|d['theme'] = 'moon'|/theme
weather|d['weather'] = 'tornado'|/weather
levelnumber|d['level'] = 99|/level
rivalkeys|d['rivals'] = [{'x': 1}]|/rivals/0/x
rivalspeed|d['rivals'][0]['topSpeed'] = 'fast'|/rivals/0/topSpeed
rivalskill|d['rivals'][1]['skill'] = 7|/rivals/1/skill
rivalnotobject|d['rivals'] = [3]|/rivals/0
TABLE

# Output that cannot be written is an error, never a silent exit 0.
expect 2 "cannot write trace file '/dev/full'" --seconds 1 --trace /dev/full
expect 2 "does not exist" --seconds 1 --screenshot "0.5:$tmp/no/such/folder/shot.png"
out=$(timeout 30 "$bin" --headless --seconds 1 --data-dir "" 2>&1); got=$?
[ "$got" = 2 ] && echo "$out" | grep -qF -- "--data-dir: expected a folder" || fail "--data-dir '': exit $got: $out"

# Special files in the data folder: the game starts, names the file and keeps going.
data_case() {  # NAME SETUP-COMMAND TEXT [ARGS...]
  local data="$tmp/dd-$1" name="$1" setup="$2" text="$3"
  shift 3
  mkdir -p "$data/analytics"
  (cd "$data" && eval "$setup")
  (ulimit -v "$limit"; timeout 30 "$bin" --headless --seconds 8 --data-dir "$data" --trace - "$@" >"$tmp/out.txt" 2>&1)
  local got=$?
  [ "$got" = 0 ] || fail "$name: exit $got: $(head -c 300 "$tmp/out.txt")"
  grep -qF -- "$text" "$tmp/out.txt" || fail "$name: no message naming '$text': $(head -c 300 "$tmp/out.txt")"
}
data_case settings-fifo "mkfifo settings.dat" "settings.dat"
# The bot gives the analytics consent, which starts the queue.
data_case queue-fifo "mkfifo analytics/queue.jsonl" "queue.jsonl" --autoplay
data_case queue-zero "ln -s /dev/zero analytics/queue.jsonl" "queue.jsonl" --autoplay

# A link or FIFO planted at the next replay's temporary name: the run ends at once, the replay is
# written as a regular file and nothing is written through the link.
for kind in link fifo; do
  data="$tmp/dr-$kind"
  mkdir -p "$data/replays"
  echo "keep" > "$tmp/victim-$kind"
  if [ $kind = link ]; then ln -s "$tmp/victim-$kind" "$data/replays/run-000001.tcr.tmp"; else mkfifo "$data/replays/run-000001.tcr.tmp"; fi
  timeout 20 "$bin" --headless --level 8 --seconds 0.5 --data-dir "$data" >"$tmp/out.txt" 2>&1
  got=$?
  [ "$got" = 0 ] || fail "replay tmp $kind: exit $got: $(head -c 300 "$tmp/out.txt")"
  [ "$(cat "$tmp/victim-$kind")" = keep ] || fail "replay tmp $kind: written through the link"
  [ -f "$data/replays/run-000001.tcr" ] && [ ! -L "$data/replays/run-000001.tcr" ] || fail "replay tmp $kind: no replay"
done

[ "$failures" = 0 ] || exit 1
echo "ok"
