#!/usr/bin/env bash
# The splash opens at t=0 and the main menu 3 s later; bad flags, scenarios and content give
# their exit statuses with a message naming what is wrong.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

out=$("$bin" --headless --seconds 4 --trace - --data-dir "$tmp/d") || fail "headless run failed"
echo "$out" | grep -q '"t":0.0,"frame":0,"kind":"scene","name":"Splash"' || fail "no splash scene line at t=0"
echo "$out" | grep -E -q '"t":(2.983|3.0|3.017),"frame":[0-9]+,"kind":"scene","name":"MainMenu"' || fail "no MainMenu at t=3.0"

"$bin" --headless --no-such-flag >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown flag should exit 2"
"$bin" --headless --level 25 >/dev/null 2>&1; [ $? -eq 2 ] || fail "--level 25 should exit 2"
msg=$("$bin" --headless --campaigns 3 2>&1 >/dev/null); rc=$?
[ $rc -eq 2 ] || fail "--campaigns without --autoplay should exit 2, got $rc"
echo "$msg" | grep -q -- "--campaigns needs --autoplay" || fail "message: $msg"

printf 'at 0.5 call NoSuchClass.doIt\n' > "$tmp/bad.txt"
msg=$("$bin" --headless --seconds 2 --script "$tmp/bad.txt" --data-dir "$tmp/d" 2>&1 >/dev/null); rc=$?
[ $rc -eq 3 ] || fail "unknown class should exit 3, got $rc"
echo "$msg" | grep -q "bad.txt:1: no component class 'NoSuchClass'" || fail "message does not name the line: $msg"

mkdir -p "$tmp/content/scenes"; ln -s "$repo/content/config" "$tmp/content/config"
echo '["Splash"]' > "$tmp/content/scenes/list.json"
echo '{"objects": [{"components": [{"type": "Text", "text": 3}]}]}' > "$tmp/content/scenes/Splash.json"
msg=$("$bin" --headless --seconds 1 --content "$tmp/content" --data-dir "$tmp/d" 2>&1 >/dev/null); rc=$?
[ $rc -eq 4 ] || fail "bad content should exit 4, got $rc"
echo "$msg" | grep -q "Splash.json: /objects/0/components/0/text: expected a string" || fail "message: $msg"

echo '{"ads": {"testAdz": true}}' > "$tmp/bad-config.json"
msg=$("$bin" --headless --seconds 1 --config "$tmp/bad-config.json" --data-dir "$tmp/d" 2>&1 >/dev/null); rc=$?
[ $rc -eq 4 ] || fail "bad config should exit 4, got $rc"
echo "$msg" | grep -q "bad-config.json: /ads/testAdz: unknown setting 'testAdz'" || fail "message: $msg"

# Same flags, same trace, byte for byte.
"$bin" --headless --seconds 5 --seed 3 --trace "$tmp/a.jsonl" --data-dir "$tmp/e1" >/dev/null 2>&1
"$bin" --headless --seconds 5 --seed 3 --trace "$tmp/b.jsonl" --data-dir "$tmp/e2" >/dev/null 2>&1
cmp -s "$tmp/a.jsonl" "$tmp/b.jsonl" || fail "traces differ between identical runs"
echo "ok"
