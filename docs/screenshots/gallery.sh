#!/usr/bin/env bash
# Takes the README gallery: one frame of every level while it is being played (the campaign bot
# rides; story levels are tapped through first), written half size as docs/screenshots/level_NN.png,
# and the menus that take.sh leaves out (menu_*.png). The other menus come from take.sh.
#   docs/screenshots/gallery.sh [path/to/throttle] [levels...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-$here/../../build/release/app/throttle}"
shift || true
levels="${*:-$(seq 1 20)}"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# A settings file that opens every level up to N, with the consent given and the tutorial seen.
settings() {
  python3 - "$1" "$2" <<'EOF'
import sys, zlib
body = ("ConsentSet=1\nprivacy=1\ntutorial=1\nunlockedLevels=%d\n" % int(sys.argv[2])).encode()
open(sys.argv[1], "wb").write(b"TCSETTINGS 1 %d %08x\n" % (len(body), zlib.crc32(body)) + body)
EOF
}

for scene in Splash ModeSelection VehicleSelection; do
  name=menu_$(echo "$scene" | sed 's/\([a-z]\)\([A-Z]\)/\1_\2/g' | tr 'A-Z' 'a-z')
  "$bin" --headless --scene "$scene" --seconds 1.6 --data-dir "$tmp/$scene" --screenshot "1.5:$tmp/$name.png" >/dev/null
  python3 "$here/halve_png.py" "$tmp/$name.png" "$here/$name.png"
  echo "$name.png"
done

for n in $levels; do
  d="$tmp/l$n"; mkdir -p "$d"; settings "$d/settings.dat" "$n"
  # First pass: when does the riding start (the race's "GO!!!", or the ride's scene)?
  "$bin" --headless --autoplay --seconds 120 --trace "$d/t.jsonl" --data-dir "$d" >/dev/null || true
  at=$(python3 - "$d/t.jsonl" <<'EOF'
import json, sys
scene, go = None, None
for raw in open(sys.argv[1]):
    e = json.loads(raw)
    if e["kind"] == "scene" and e["name"] == "GamePlay" and scene is None:
        scene = e["t"]
    if scene is not None and e["kind"] == "text" and e.get("object") == "countDownTxt" and e["text"] == "GO!!!":
        go = e["t"]
        break
print(round(go + 3.5 if go is not None else scene + 8, 2))
EOF
)
  rm -rf "$d"; mkdir -p "$d"; settings "$d/settings.dat" "$n"
  name=$(printf 'level_%02d' "$n")
  "$bin" --headless --autoplay --seconds "$(awk -v t="$at" 'BEGIN { print t + 0.2 }')" --data-dir "$d" \
    --screenshot "$at:$tmp/$name.png" >/dev/null || true
  python3 "$here/halve_png.py" "$tmp/$name.png" "$here/$name.png"
  echo "$name.png (at $at s)"
done
