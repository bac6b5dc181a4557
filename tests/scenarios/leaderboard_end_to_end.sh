#!/usr/bin/env bash
# The leaderboard end to end, real processes: the leaderboard server (verifying with this very
# build) on 127.0.0.1; a first game whose bot rides a time trial with sharing on sends the run,
# which the server rides again, verifies and ranks; a second game on a fresh data folder reads the
# records into its level list, shows the board with the first game's name beside its own complete
# panel, and races the record's ghost.
# (No address-space bound on the verifications: a sanitizer build's shadow memory fits none; the
# server's own tests check the bound.)
# SHOTS=DIR (optional): the second game also rides in a window (needs DISPLAY) and writes
# screenshots of the panel and of the ghosts there.
set -u
bin=$(readlink -f "$1"); repo=$(readlink -f "$2")
server_bin="$(dirname "$bin")/../collector/throttle-leaderboard"
tmp=$(mktemp -d)
server_pid=""
cleanup() { [ -n "${KEEP:-}" ] && return; [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$tmp/server.log" ] && tail -5 "$tmp/server.log"; exit 1; }
[ -x "$server_bin" ] || fail "no leaderboard server at $server_bin"

version=$("$bin" --version | awk '{print $2}')
printf '{"tc-game-key": "e2e-s3cret"}\n' > "$tmp/keys.json"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$tmp/work"
"$server_bin" --db "$tmp/board.sqlite" --keys "$tmp/keys.json" --listen "127.0.0.1:$port" \
  --content "$repo/content" --verifier "$version=$bin" --work-dir "$tmp/work" --requests-per-address 0 \
  --verify-memory-mb 0 \
  >"$tmp/server.log" 2>&1 &
server_pid=$!
url="http://127.0.0.1:$port"
get() { curl -s --max-time 5 -H "X-Game-Key: tc-game-key" "$url$1"; }
for _ in $(seq 200); do get /v1/records | grep -q records && break; sleep 0.05; done
get /v1/records | grep -q records || fail "the server did not come up"
printf '{"analytics": {"secretKey": "e2e-s3cret"}, "leaderboard": {"endpoint": "%s"}}\n' "$url" > "$tmp/config.json"

consent_and_name() {  # $1: data dir, $2: name
  mkdir -p "$1/leaderboard"
  printf '{"share": true, "name": "%s"}\n' "$2" > "$1/leaderboard/settings.json"
  printf 'at 3.5 press acceptButton\n' > "$tmp/accept.txt"
  "$bin" --headless --seconds 4 --data-dir "$1" --script "$tmp/accept.txt" >/dev/null 2>&1 || fail "consent run failed"
}

# The first game: the bot rides level 1's trial and leaves for the level list.
consent_and_name "$tmp/a" "Bot One"
printf 'at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel 1\nat 76 press ttLevelsBtn\n' > "$tmp/tt.txt"
"$bin" --headless --scene ModeSelection --script "$tmp/tt.txt" --autopilot --data-dir "$tmp/a" --seconds 300 \
  --config "$tmp/config.json" --trace "$tmp/a.jsonl" >/dev/null 2>&1 || fail "first game failed"
grep -q '"text":"leaderboard: run .* taken in' "$tmp/a.jsonl" || fail "first game: the run was not taken in"
[ -z "$(ls -A "$tmp/a/leaderboard/queue" 2>/dev/null)" ] || fail "first game: the run is still queued"
# Verified by riding it again: its record appears.
for _ in $(seq 240); do get /v1/records | grep -q '"Bot One"' && break; sleep 0.25; done
get /v1/records | grep -q '"name":"Bot One"' || fail "the run was never verified and ranked: $(get /v1/records)"
get "/v1/board?level=1&bike=1" | grep -q '"rank":1' || fail "no rank on the board: $(get "/v1/board?level=1&bike=1")"

# The second game, a fresh data folder: the record in the level list, the board beside its own
# complete panel, then the level again against the record's ghost.
consent_and_name "$tmp/b" "Bot Two"
# (The answers come in wall time, however fast the headless frames go: the panel stays up a while.)
printf 'at 0.2 press timeTrialButton\nat 3 call LevelSelection.selectLevel 1\nat 140 press raceRecordBtn\n' > "$tmp/tt2.txt"
"$bin" --headless --scene ModeSelection --script "$tmp/tt2.txt" --autopilot --data-dir "$tmp/b" --seconds 160 \
  --config "$tmp/config.json" --trace "$tmp/b.jsonl" >/dev/null 2>&1 || fail "second game failed"
grep -q '"object":"level1Info","text":"RACE\\nREC [0-9]:' "$tmp/b.jsonl" ||
  fail "second game: no record in the level list: $(grep level1Info "$tmp/b.jsonl")"
grep -q '"object":"ttTop","text":"1. Bot One  [0-9]:' "$tmp/b.jsonl" ||
  fail "second game: the board does not show the record: $(grep ttTop "$tmp/b.jsonl")"
grep -q '"object":"raceRecordBtn","value":true' "$tmp/b.jsonl" || fail "second game: no Race the record"
grep -q '"text":"time trial: racing the record, [0-9]:[0-9.]* by Bot One"' "$tmp/b.jsonl" ||
  fail "second game: the record's ghost was not raced"

if [ -n "${SHOTS:-}" ]; then
  rm -rf "$tmp/c"; consent_and_name "$tmp/c" "Bot Two"
  mkdir -p "$SHOTS"
  "$bin" --scene ModeSelection --script "$tmp/tt2.txt" --autopilot --data-dir "$tmp/c" --seconds 152 \
    --window 1280x720 --config "$tmp/config.json" --screenshot "80:$SHOTS/panel.png" \
    --screenshot "150:$SHOTS/ghosts.png" --trace "$tmp/c.jsonl" >/dev/null 2>&1 || fail "windowed game failed"
fi
echo "ok"
