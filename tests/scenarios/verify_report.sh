#!/usr/bin/env bash
# What a verification writes for a server: --verify-report states the verdict with one code
# (verified, tampered, damaged, other_content, other_version) and the re-ridden counts;
# --ghost-out writes the re-ridden trial's ghost, the same the player's game kept;
# --content-hash prints the hash the report names. Exit statuses are those of --verify-replay.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
field() { python3 -c 'import json,sys; v=json.load(open(sys.argv[1])).get(sys.argv[2]); print(str(v).lower() if isinstance(v,bool) else v)' "$1" "$2"; }

printf 'at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel 1\nat 4.8 call GamePlayManager.setTutorial\n' > "$tmp/s.txt"
"$bin" --headless --scene ModeSelection --script "$tmp/s.txt" --autopilot --data-dir "$tmp/d" --seconds 90 \
  >/dev/null 2>&1 || fail "the trial failed"
run="$tmp/d/replays/tt-01-bike-1.tcr"
[ -f "$run" ] || fail "no trial recorded"

"$bin" --verify-replay "$run" --verify-report "$tmp/r.json" --ghost-out "$tmp/g.ghost" >/dev/null 2>&1 \
  || fail "the trial did not verify"
[ "$(field "$tmp/r.json" verified)" = true ] && [ "$(field "$tmp/r.json" code)" = verified ] || fail "report: $(cat "$tmp/r.json")"
[ "$(field "$tmp/r.json" mode)" = time_trial ] && [ "$(field "$tmp/r.json" result)" = complete ] \
  && [ "$(field "$tmp/r.json" level)" = 1 ] && [ "$(field "$tmp/r.json" rider)" = 1 ] || fail "report: $(cat "$tmp/r.json")"
clock=$(python3 "$repo/tools/replay.py" info "$run" | sed -n 's/.* clock=\([0-9]*\).*/\1/p')
[ "$(field "$tmp/r.json" clock_steps)" = "$clock" ] || fail "clock $(field "$tmp/r.json" clock_steps), recorded $clock"
cmp -s "$tmp/g.ghost" "$tmp/d/replays/tt-01-bike-1.ghost" || fail "the ghost differs from the player's"
[ "$(field "$tmp/r.json" content_hash)" = "$("$bin" --content-hash)" ] || fail "--content-hash differs from the report's"
# The verification rode in a throwaway data folder: nothing of the player's changed.
[ -z "$(find "$tmp/d" -newer "$tmp/r.json")" ] || fail "the verification wrote into the player's data folder"

check() {  # FILE STATUS CODE
  rm -f "$tmp/x.json" "$tmp/x.ghost"
  "$bin" --verify-replay "$1" --verify-report "$tmp/x.json" --ghost-out "$tmp/x.ghost" >/dev/null 2>&1; rc=$?
  [ $rc -eq "$2" ] || fail "$1: exit $rc, expected $2"
  [ "$(field "$tmp/x.json" code)" = "$3" ] || fail "$1: report $(cat "$tmp/x.json")"
  [ "$(field "$tmp/x.json" verified)" = false ] || fail "$1: verified"
  [ ! -e "$tmp/x.ghost" ] || fail "$1: a ghost was written for a run that did not verify"
}
python3 "$repo/tools/replay.py" flip "$run" "$tmp/flip.tcr" || fail "flip"
check "$tmp/flip.tcr" 1 tampered
head -c 500 "$run" > "$tmp/cut.tcr"
check "$tmp/cut.tcr" 4 damaged
python3 - "$run" "$tmp/sim.tcr" <<'PY'
import struct, sys, zlib
b = bytearray(open(sys.argv[1], "rb").read()[:-4])
b[10:12] = struct.pack("<H", 99)  # recorded by a simulation this build does not ride
open(sys.argv[2], "wb").write(bytes(b) + struct.pack("<I", zlib.crc32(bytes(b))))
PY
check "$tmp/sim.tcr" 4 other_version
cp -r "$repo/content" "$tmp/content"; echo >> "$tmp/content/materials.json"
"$bin" --headless --scene ModeSelection --script "$tmp/s.txt" --autopilot --data-dir "$tmp/o" --content "$tmp/content" \
  --seconds 90 >/dev/null 2>&1 || fail "the trial on other content failed"
check "$tmp/o/replays/tt-01-bike-1.tcr" 4 other_content
[ "$("$bin" --content-hash --content "$tmp/content")" != "$("$bin" --content-hash)" ] || fail "changed content, same hash"

"$bin" --verify-report "$tmp/y.json" >/dev/null 2>&1; [ $? -eq 2 ] || fail "--verify-report alone should exit 2"
echo "verify_report: ok"
