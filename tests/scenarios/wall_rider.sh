#!/usr/bin/env bash
# A careless rider (--wall-rider: throttle held, steering only just after touching a wall) loses
# the races of levels 1, 7 and 15, and ridden alone (the time trial) is at least 10 % slower
# than the bot riding cleanly; the clean bot wins those races.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Every level open, the first-run help and story already seen: the time trial goes straight in.
settings() {
  mkdir -p "$1"
  python3 - "$1/settings.dat" <<'PY'
import sys, zlib
body = b"storySeen1=1\ntutorial=1\nunlockedLevels=20\n"
open(sys.argv[1], "wb").write(b"TCSETTINGS 1 %d %08x\n" % (len(body), zlib.crc32(body)) + body)
PY
}
race() {  # level, mode flag -> trace
  "$bin" --headless --level "$1" --autopilot $2 --seconds 260 --data-dir "$tmp/r$1$2" \
    --trace "$tmp/r$1$2.jsonl" >/dev/null 2>&1
}
trial() {  # level, mode flag -> finish time in seconds
  local d="$tmp/t$1$2"
  settings "$d"
  printf 'at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel %s\n' "$1" > "$d.txt"
  "$bin" --headless --scene ModeSelection --script "$d.txt" --autopilot $2 --seconds 280 --data-dir "$d" \
    --trace "$d.jsonl" >/dev/null 2>&1
  python3 - "$d.jsonl" <<'PY'
import json, re, sys
times = [l["text"] for l in map(json.loads, open(sys.argv[1])) if l.get("object") == "ttSplits"]
m = re.search(r"Finish (\d+):(\d+\.\d+)", times[-1]) if times else None
print(int(m.group(1)) * 60 + float(m.group(2)) if m else "none")
PY
}

pids=()
for level in 1 7 15; do
  race "$level" "" & pids+=($!)
  race "$level" --wall-rider & pids+=($!)
  (trial "$level" "" > "$tmp/clean$level") & pids+=($!)
  (trial "$level" --wall-rider > "$tmp/wall$level") & pids+=($!)
done
wait "${pids[@]}"

for level in 1 7 15; do
  grep -q "\"status\":\"complete\",\"p1\":\"GamePlay\",\"p2\":\"Level\",\"score\":$level" "$tmp/r$level.jsonl" \
    || fail "the clean bot did not win level $level"
  grep -q "\"status\":\"fail\",\"p1\":\"GamePlay\",\"p2\":\"Level\",\"score\":$level" "$tmp/r$level--wall-rider.jsonl" \
    || fail "the wall-rider did not lose level $level"
  clean=$(cat "$tmp/clean$level"); wall=$(cat "$tmp/wall$level")
  [ "$clean" != none ] && [ "$wall" != none ] || fail "level $level: a time trial did not finish ($clean, $wall)"
  python3 -c "import sys; c, w = float(sys.argv[1]), float(sys.argv[2]); sys.exit(0 if w >= 1.1 * c else 1)" \
    "$clean" "$wall" || fail "level $level: the wall-rider took $wall s, the clean bot $clean s (under 10 % slower)"
  echo "level $level: clean $clean s, wall-rider $wall s"
done
