#!/usr/bin/env bash
# Level numbers outside 1..20 start nothing and store nothing: the level selection ignores them
# with an error line, even when the stored count would open them, and completing a level past
# the last one never wraps the stored count.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A settings file whose count opens every number (a hand-edited or foreign store).
mkdir -p "$tmp/d"
python3 - "$tmp/d/settings.dat" <<'PY'
import sys, zlib
body = b"ConsentSet=1\nprivacy=1\nunlockedLevels=2147483647\n"
open(sys.argv[1], "wb").write(b"TCSETTINGS 1 %d %08x\n" % (len(body), zlib.crc32(body)) + body)
PY
cat > "$tmp/s.txt" <<'SCRIPT'
at 0.5 call LevelSelection.selectLevel 0
at 0.6 call LevelSelection.selectLevel -3
at 0.7 call LevelSelection.selectLevel 21
at 0.8 call LevelSelection.selectLevel 2147483647
SCRIPT
out=$("$bin" --headless --scene LevelSelection --seconds 6 --trace - --data-dir "$tmp/d" --script "$tmp/s.txt" 2>/dev/null) ||
  fail "level selection run failed"
for n in 0 -3 21 2147483647; do
  echo "$out" | grep -q "\"level\":\"error\",\"text\":\"selectLevel: no level $n\"" || fail "no error line for $n"
done
echo "$out" | grep -q '"kind":"scene","name":"GamePlay"' && fail "an out-of-range level was started"
echo "$out" | grep -q '"kind":"ad","op":"showMREC"' && fail "an out-of-range level started the move's adverts"
echo "$out" | grep -q '"kind":"analytics","event":"progression"' && fail "an out-of-range level was reported"

# Level 20 completed (the count becomes 21), then a completion past the last level: nothing stored.
cat > "$tmp/g.txt" <<'SCRIPT'
at 0.5 call GamePlayManager.LevelComplete
at 1.0 call GamePlayManager.nextLevel
SCRIPT
out=$("$bin" --headless --level 20 --seconds 2 --trace - --data-dir "$tmp/g" --script "$tmp/g.txt" 2>/dev/null) ||
  fail "level 20 run failed"
echo "$out" | grep -q '"kind":"store","key":"unlockedLevels","value":21' || fail "level 20 did not store 21"
[ "$(echo "$out" | grep -c '"key":"unlockedLevels"')" -eq 1 ] || fail "a level past the last was stored"
echo "$out" | grep -q '"level":"error","text":"nextLevel: no level 21 to complete"' || fail "no error line past 20"
echo "ok"
