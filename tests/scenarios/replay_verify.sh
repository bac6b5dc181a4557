#!/usr/bin/env bash
# Replays: a run ridden by the bot is recorded; played back headless it gives the same trace byte
# for byte (also a story level, with its taps); --verify-replay accepts it and refuses a copy with one input changed (exit 1), a cut
# one, a foreign one and one of other game content (exit 4). The last 20 runs are kept.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
tool="$repo/tools/replay.py"

"$bin" --headless --level 7 --autopilot --seed 11 --seconds 125 --data-dir "$tmp/d" --trace "$tmp/a.jsonl" \
  >/dev/null 2>&1 || fail "the recorded run failed"
run="$tmp/d/replays/run-000001.tcr"
[ -f "$run" ] || fail "no replay recorded"
[ -f "$tmp/d/replays/best-level-07.tcr" ] || fail "the level's best run was not kept"
size=$(stat -c %s "$run")
[ "$size" -lt 50000 ] || fail "a 125 s run takes $size bytes"
grep -q '"status":"complete","p1":"GamePlay","p2":"Level","score":7' "$tmp/a.jsonl" || fail "the bot did not win"

"$bin" --headless --replay "$run" --trace "$tmp/b.jsonl" >/dev/null 2>&1 || fail "playback failed"
cmp -s "$tmp/a.jsonl" "$tmp/b.jsonl" || fail "the played-back trace differs from the recorded one"

# A story level: the bot taps through the dialogue and the first-run help; the taps are replayed.
"$bin" --headless --level 4 --autopilot --seconds 110 --data-dir "$tmp/s" --trace "$tmp/s1.jsonl" >/dev/null 2>&1 \
  || fail "the story run failed"
grep -q '"key":"tutorial","value":1' "$tmp/s1.jsonl" || fail "the help was not closed"
"$bin" --headless --replay "$tmp/s/replays/run-000001.tcr" --trace "$tmp/s2.jsonl" >/dev/null 2>&1 || fail "story playback failed"
cmp -s "$tmp/s1.jsonl" "$tmp/s2.jsonl" || fail "the story level's played-back trace differs"

out=$("$bin" --verify-replay "$run" 2>&1); rc=$?
[ $rc -eq 0 ] || fail "verification refused the recorded run ($rc): $out"
echo "$out" | grep -q "replay verified: complete at 1[01][0-9]\.[0-9][0-9] s (level 7, rider 1)" || fail "verdict: $out"

python3 "$tool" flip "$run" "$tmp/flipped.tcr" || fail "could not flip an input"
out=$("$bin" --verify-replay "$tmp/flipped.tcr" 2>&1); rc=$?
[ $rc -eq 1 ] || fail "a changed input should exit 1, got $rc: $out"
echo "$out" | grep -q "does not reproduce its run" || fail "no reason given: $out"

head -c $((size / 2)) "$run" > "$tmp/cut.tcr"
out=$("$bin" --verify-replay "$tmp/cut.tcr" 2>&1); rc=$?
[ $rc -eq 4 ] || fail "a cut file should exit 4, got $rc"
echo "$out" | grep -q "cut short" || fail "a cut file: $out"

echo '{"not": "a replay"}' > "$tmp/foreign.tcr"
out=$("$bin" --verify-replay "$tmp/foreign.tcr" 2>&1); rc=$?
[ $rc -eq 4 ] || fail "a foreign file should exit 4, got $rc"
echo "$out" | grep -q "not a replay file" || fail "a foreign file: $out"

# Well formed, but recorded on other content: the content hash (bytes 12-19) changed, resealed.
python3 - "$run" "$tmp/other.tcr" <<'PY'
import struct, sys, zlib
b = bytearray(open(sys.argv[1], "rb").read()[:-4])
b[12] ^= 0xFF
open(sys.argv[2], "wb").write(bytes(b) + struct.pack("<I", zlib.crc32(bytes(b))))
PY
out=$("$bin" --verify-replay "$tmp/other.tcr" 2>&1); rc=$?
[ $rc -eq 4 ] || fail "other content should exit 4, got $rc"
echo "$out" | grep -q "other game content" || fail "other content: $out"

for special in /dev/zero "$tmp"; do
  timeout 10 "$bin" --verify-replay "$special" >/dev/null 2>&1; rc=$?
  [ $rc -eq 4 ] || fail "--verify-replay $special should exit 4 at once, got $rc"
done
"$bin" --verify-replay "$run" --level 3 >/dev/null 2>&1; [ $? -eq 2 ] || fail "--verify-replay with --level should exit 2"
"$bin" --replay "$run" --verify-replay "$run" >/dev/null 2>&1; [ $? -eq 2 ] || fail "both replay flags should exit 2"

for i in $(seq 1 22); do
  "$bin" --headless --level 8 --seconds 0.1 --data-dir "$tmp/k" >/dev/null 2>&1 || fail "short run $i failed"
done
kept=$(ls "$tmp/k/replays" | grep -c '^run-')
[ "$kept" -eq 20 ] || fail "$kept runs kept, expected 20"
[ -f "$tmp/k/replays/run-000022.tcr" ] && [ ! -f "$tmp/k/replays/run-000002.tcr" ] || fail "the oldest runs should go"
ls "$tmp/k/replays" | grep -q best- && fail "an unfinished run is no level's best"
echo "ok"
