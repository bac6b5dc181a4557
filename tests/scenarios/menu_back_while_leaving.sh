#!/usr/bin/env bash
# Esc on the main menu while its move to another screen is under way (the loading panel is up)
# opens no exit prompt for the scene to change under.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cat > "$tmp/s.txt" <<'SCRIPT'
at 3.5 press acceptButton
at 4.5 press vehiclesButton
at 5.0 key back
SCRIPT
out=$("$bin" --headless --seconds 12 --trace - --data-dir "$tmp/d" --script "$tmp/s.txt") || fail "run failed"
echo "$out" | grep -q '"kind":"scene","name":"VehicleSelection"' || fail "the vehicle selection never came"
echo "$out" | grep -q '"object":"exitPanel","value":true' && fail "the exit prompt opened while the menu was leaving"
echo "ok"
