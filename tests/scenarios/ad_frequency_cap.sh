#!/usr/bin/env bash
# Ten minutes of the bot cycling menus and levels with the shipped settings: no interstitial in
# the first 2 minutes, at least 3 minutes between two full-screen ads across both networks, and
# every request the cap holds back goes on as "no ad to show" (the bot still wins its levels) and
# is recorded as a no fill, never as a shown ad. A rewarded skip asked for under the cap still
# shows its video and skips the level.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# An analytics endpoint nobody answers: every event stays in the queue on disk, to be read here.
echo '{"analytics": {"endpoint": "http://127.0.0.1:9/collect", "secretKey": "k"}}' > "$tmp/config.json"
"$bin" --headless --autoplay --seed 3 --seconds 600 --config "$tmp/config.json" --trace "$tmp/t.jsonl" \
  --data-dir "$tmp/d" >"$tmp/out.txt" 2>"$tmp/err.txt" || { tail -5 "$tmp/err.txt"; fail "the ten-minute run failed"; }

python3 - "$tmp/t.jsonl" "$tmp/d/analytics/queue.jsonl" "$tmp/out.txt" <<'EOF' || exit 1
import json, sys

trace, queue, out = sys.argv[1:4]
problems = []
shows, capped, asked = [], [], 0
for raw in open(trace):
    e = json.loads(raw)
    if e["kind"] == "adnet" and e["event"] == "show" and e["format"] in ("interstitial", "rewarded"):
        shows.append((e["t"], e["network"], e["format"]))
    elif e["kind"] == "ad" and e.get("op") == "capped":
        capped.append(e["t"])
    elif e["kind"] == "ad" and e.get("op", "").startswith("show") and e["op"].endswith("Interstitial"):
        asked += 1
if not shows:
    problems.append("no full-screen ad in ten minutes")
if shows and shows[0][0] < 120:
    problems.append("an ad %.1f s into the session: %s" % (shows[0][0], shows[0]))
for a, b in zip(shows, shows[1:]):
    if b[0] - a[0] < 180 - 1e-6:
        problems.append("two ads %.1f s apart: %s then %s" % (b[0] - a[0], a, b))
if len(shows) > 4:  # 120 s, then every 180 s up to 600 s
    problems.append("%d full-screen ads in ten minutes" % len(shows))
if not capped or any(t < 0 for t in capped):
    problems.append("no request was held back by the cap (asked %d times)" % asked)
if asked != len(capped) + len([s for s in shows if s[2] == "interstitial"]):
    # every request either showed or was capped: with ads loaded nothing else holds one back
    problems.append("%d requests, %d capped, %d shown" % (asked, len(capped), len(shows)))

ads = [json.loads(l) for l in open(queue)]
ads = [e for e in ads if e.get("category") == "ad"]
no_fill = [e for e in ads if e.get("ad_sdk_name") == "frequency_cap"]
if len(no_fill) != len(capped) or any(e.get("action") != "no_fill" for e in no_fill):
    problems.append("capped requests recorded as %s, expected %d no fills" %
                    (sorted({e.get("action") for e in no_fill}), len(capped)))
shown = [e for e in ads if e.get("action") == "show" and e.get("ad_type") == "interstitial"]
if len(shown) != len([s for s in shows if s[2] == "interstitial"]):
    problems.append("%d interstitials shown, %d recorded as shown" % (len(shows), len(shown)))
won = [l for l in open(out) if " won" in l]
if len(won) < 3:
    problems.append("the bot won only %d levels in ten minutes: %s" % (len(won), open(out).read()[-400:]))
if problems:
    print("FAIL: " + "\n".join(problems))
    sys.exit(1)
print("ok: %d full-screen ads at %s, %d requests capped, %d levels won" %
      (len(shows), [round(s[0], 1) for s in shows], len(capped), len(won)))
EOF

# A rewarded skip under the cap: a failed level 1 at 30 s, Skip Level pressed; the video shows
# and the next level loads.
cat > "$tmp/skip.txt" <<'SCRIPT'
at 0.1 adnet 1 show_s=0.5 load_s=0.2 fill=1 reward=earned
at 3.5 press acceptButton
at 4.5 press levelsButton
at 5.5 press level1
at 30.0 call GamePlayManager.GameOver
at 32.0 press skipButton
SCRIPT
out=$("$bin" --headless --seconds 38 --trace - --data-dir "$tmp/skip" --script "$tmp/skip.txt") ||
  fail "rewarded run failed"
echo "$out" | grep -q '"kind":"adnet","network":1,"event":"show","format":"rewarded"' ||
  fail "the rewarded video was held back under the cap"
echo "$out" | grep '"kind":"scene","name":"GamePlay"' | sed -n 2p | grep -q '"activeLevel":2' ||
  fail "the rewarded skip did not load level 2"
echo "ok"
