#!/usr/bin/env bash
# A link that cannot open tells the player so, with its address: no launcher at all, a launcher
# that fails (no browser), from the main menu's Rate Us and More Games, the consent panel's
# privacy policy; the notice's OK (or Esc) closes it, and Esc goes no further.
set -u
bin="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
count() { echo "$out" | grep -c "$1"; }

cat > "$tmp/s.txt" <<'SCRIPT'
at 3.5 press privacyLinkButton
at 4.0 press linkNoticeOk
at 4.5 press acceptButton
at 5.0 press rateButton
at 5.5 key back
at 6.0 press moreAppsButton
SCRIPT
launcher="$tmp/no-such-launcher"
out=$(TC_URL_LAUNCHER="$launcher" "$bin" --headless --seconds 7 --trace - --data-dir "$tmp/d" --script "$tmp/s.txt") ||
  fail "run with $launcher failed"
[ "$(count '"kind":"url"')" -eq 3 ] || fail "$launcher: expected three open requests"
[ "$(count '"object":"linkNotice","value":true')" -eq 3 ] || fail "$launcher: the notice did not come up three times"
[ "$(count '"object":"linkNotice","value":false')" -eq 2 ] || fail "$launcher: OK and Esc should close the notice"
echo "$out" | grep -q '"object":"linkAddress","text":"https://throttle-city.example.org/privacy"' ||
  fail "$launcher: no privacy address in the notice"
echo "$out" | grep -q '"object":"linkAddress","text":"https://store.example.com/store/apps/details?id=city.throttle.game"' ||
  fail "$launcher: no store address in the notice"
echo "$out" | grep -q '"object":"exitPanel","value":true' && fail "$launcher: Esc on the notice reached the menu"

# A launcher that starts but fails (xdg-open without a browser): the trace says it did not open,
# and the notice comes.
printf 'at 3.5 press privacyLinkButton\nat 4.0 press linkNoticeOk\nat 4.5 press acceptButton\nat 5.0 press rateButton\n' > "$tmp/late.txt"
out=$(TC_URL_LAUNCHER=false "$bin" --headless --seconds 40 --trace - --data-dir "$tmp/late" --script "$tmp/late.txt") ||
  fail "run with a failing launcher failed"
echo "$out" | grep -q '"url":"https://throttle-city.example.org/privacy","opened":false' ||
  fail "a failed launcher recorded as opened"
echo "$out" | grep -q '"url":"https://store.example.com/store/apps/details?id=city.throttle.game","opened":false' ||
  fail "Rate Us with a failed launcher recorded as opened"
echo "$out" | grep -q '"object":"linkNotice","value":true' || fail "no notice after the launcher failed"
# A launcher that succeeds is recorded as opened.
printf 'at 3.5 press acceptButton\nat 4.0 press rateButton\n' > "$tmp/ok.txt"
out=$(TC_URL_LAUNCHER=true "$bin" --headless --seconds 6 --trace - --data-dir "$tmp/ok" --script "$tmp/ok.txt") ||
  fail "run with a working launcher failed"
echo "$out" | grep -q '"url":"https://store.example.com/store/apps/details?id=city.throttle.game","opened":true' ||
  fail "Rate Us with a working launcher not recorded as opened"

echo "ok"
