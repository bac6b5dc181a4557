#!/usr/bin/env bash
# The leaderboard from the game's side, against a stand-in server on 127.0.0.1 that counts every
# request: with "Share my times" off (a name set and the privacy notice accepted), a whole sitting
# (menus, options, a time trial ridden by the bot, back to the levels) sends the leaderboard
# nothing and traces exactly what it did before; switched on, the same trial's replay arrives
# signed, verifies when ridden again, and the complete panel shows its rank and the top ten.
set -u
bin="$1"
tmp=$(mktemp -d); [ -n "${KEEP:-}" ] && echo "$tmp"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat > "$tmp/server.py" <<'PY'
import base64, hashlib, hmac, json, os, sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
out, secret = sys.argv[1], sys.argv[2].encode()
runs = {}
class H(BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def answer(self, status, obj):
        body = json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def note(self, body=b""):
        with open(os.path.join(out, "requests.log"), "a") as f:
            f.write("%s %s\n" % (self.command, self.path))
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.note()
        sig = base64.b64encode(hmac.new(secret, body, hashlib.sha256).digest()).decode()
        if self.path != "/v1/runs" or self.headers.get("Authorization") != sig:
            return self.answer(401, {})
        s = json.loads(body)
        with open(os.path.join(out, "run-%d.tcr" % len(runs)), "wb") as f:
            f.write(base64.b64decode(s["replay"]))
        runs[s["id"]] = s
        self.answer(202, {"id": s["id"], "state": "queued"})
    def entry(self, s, rank):
        return {"rank": rank, "name": s["name"], "level": s["level"], "bike": s["bike"],
                "clock_steps": s["clock_steps"], "run": s["id"]}
    def do_GET(self):
        self.note()
        path = self.path.split("?")[0]
        if path.startswith("/v1/runs/"):
            rid = path[len("/v1/runs/"):]
            return self.answer(200, {"id": rid, "state": "verified", "rank": 1}) if rid in runs else self.answer(404, {})
        if path == "/v1/board":
            top = [self.entry(s, i + 1) for i, s in enumerate(runs.values())]
            return self.answer(200, {"level": 1, "bike": 1, "top": top, "own": top[0] if top else None})
        if path == "/v1/records":
            return self.answer(200, {"records": [self.entry(s, 1) for s in list(runs.values())[:1]]})
        self.answer(404, {})
srv = ThreadingHTTPServer(("127.0.0.1", 0), H)
with open(os.path.join(out, "port"), "w") as f:
    f.write(str(srv.server_address[1]))
srv.serve_forever()
PY
python3 "$tmp/server.py" "$tmp" "lb-secret" 2>/dev/null & server_pid=$!
for _ in $(seq 100); do [ -s "$tmp/port" ] && break; sleep 0.05; done
[ -s "$tmp/port" ] || fail "the stand-in server did not start"
port=$(cat "$tmp/port")
printf '{"analytics": {"secretKey": "lb-secret"}, "leaderboard": {"endpoint": "http://127.0.0.1:%s"}}\n' "$port" > "$tmp/config.json"

# The privacy notice accepted, the options' Online page opened; the name set, sharing left off.
mkdir -p "$tmp/d/leaderboard"
printf '{"share": false, "name": "Bot Rider"}\n' > "$tmp/d/leaderboard/settings.json"
printf 'at 3.5 press acceptButton\nat 4.0 press optionsButton\nat 4.5 press tabOnline\nat 5.0 press optionsBack\n' > "$tmp/menu.txt"
"$bin" --headless --seconds 6 --data-dir "$tmp/d" --config "$tmp/config.json" --script "$tmp/menu.txt" \
  --trace "$tmp/menu.jsonl" >/dev/null 2>&1 || fail "menu run failed"
grep -q '"object":"shareState","text":"Off"' "$tmp/menu.jsonl" || fail "the Online page did not show sharing off"
printf 'at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel 1\nat 76 press ttLevelsBtn\n' > "$tmp/tt.txt"
trial() {  # $1: trace name, $2: config file (or ""), $3: seconds (default 84)
  local cfg=()
  [ -n "$2" ] && cfg=(--config "$2")
  "$bin" --headless --scene ModeSelection --script "$tmp/tt.txt" --autopilot --data-dir "$tmp/d" --seconds "${3:-84}" \
    --seed 3 "${cfg[@]}" --trace "$tmp/$1.jsonl" >/dev/null 2>&1 || fail "$1: trial run failed"
}
cp -r "$tmp/d" "$tmp/d0"
trial off "$tmp/config.json"
[ ! -s "$tmp/requests.log" ] || fail "sharing off, yet the leaderboard was asked: $(head -3 "$tmp/requests.log")"
grep -q '"object":"ttTime","text":"Time  ' "$tmp/off.jsonl" || fail "off: the trial was not completed"
# The same sitting without any leaderboard address configured traces the same lines.
rm -rf "$tmp/d"; cp -r "$tmp/d0" "$tmp/d"
trial none ""
cmp -s <(grep -v '"kind":"log"' "$tmp/off.jsonl") <(grep -v '"kind":"log"' "$tmp/none.jsonl") ||
  fail "sharing off traced differently from no leaderboard at all"

# Switched on (as the Online page stores it): the run goes out and comes back ranked.
rm -rf "$tmp/d"; cp -r "$tmp/d0" "$tmp/d"
printf '{"share": true, "name": "Bot Rider"}\n' > "$tmp/d/leaderboard/settings.json"
trial on "$tmp/config.json" 300  # long on the level list: the answers come in wall time
grep -q "^POST /v1/runs$" "$tmp/requests.log" || fail "on: no run was posted: $(cat "$tmp/requests.log")"
[ -f "$tmp/run-0.tcr" ] || fail "on: the posted run was not signed or not readable"
out=$("$bin" --verify-replay "$tmp/run-0.tcr" 2>&1) || fail "on: the posted replay does not verify: $out"
# The replay is written when the level is left: the place arrives on the level list.
grep -q '"object":"ttRank","text":"Sending...' "$tmp/on.jsonl" || fail "on: the panel did not say the run is on its way"
grep -q '"object":"title","text":"Time Trial: Last run Rank 1"' "$tmp/on.jsonl" ||
  fail "on: no rank shown: $(grep '"object":"title"' "$tmp/on.jsonl" | tail -3)"
grep -q '"object":"level1Info","text":"RACE  TT [0-9]:[0-9.]*\\nREC [0-9]:' "$tmp/on.jsonl" ||
  fail "on: no record in the level list: $(grep level1Info "$tmp/on.jsonl" | tail -2)"
# The next trial's panel lists the board with the name, as text (the panel stays up a while).
printf 'at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel 1\n' > "$tmp/tt.txt"
trial again "$tmp/config.json" 300
grep -q '"object":"ttTop","text":"1. Bot Rider  [0-9]:' "$tmp/again.jsonl" ||
  fail "again: top ten not shown: $(grep ttTop "$tmp/again.jsonl")"
[ -z "$(ls -A "$tmp/d/leaderboard/queue" 2>/dev/null)" ] || fail "on: the delivered run is still queued"
# A sitting that ends on the complete panel: the replay is written at the end, and the run still
# goes out (or waits in the queue for the next sitting).
trial last "$tmp/config.json"
[ "$(grep -c "^POST /v1/runs$" "$tmp/requests.log")" = 3 ] ||
  fail "last: the run ridden at the end was not sent: $(grep -c "^POST" "$tmp/requests.log") posts"
echo "ok"
