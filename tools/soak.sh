#!/usr/bin/env bash
# The soak run: `--autoplay` ten campaigns over in one process, in the AddressSanitizer build with
# leak checking on. Resident memory is printed by the game after each campaign and sampled from
# outside every few seconds; the run fails on a lost level, a sanitizer report or a leak, or when
# resident memory after any later campaign is more than 5 % above what it was after the first.
#   tools/soak.sh [CAMPAIGNS]      (also part of ./test --long)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
tc_install_packages "${TC_BENCH_GROUPS[@]}"
campaigns="${1:-10}"
tc_build asan --target throttle
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp build/asan/app/throttle "$tmp/"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
# The quarantine of freed memory is capped low so that it fills within the first campaign and
# what is left to see is the game's own growth.
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=32 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
log="build/asan/soak.log"
start=$(date +%s)
"$tmp/throttle" --headless --autoplay --campaigns "$campaigns" --seconds 1000000 --data-dir "$tmp/data" \
  >"$log" 2>&1 &
pid=$!
samples="build/asan/soak-rss.tsv"
echo -e "seconds\tresident_kb" >"$samples"
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo -e "$(($(date +%s) - start))\t$rss" >>"$samples"
  sleep 5
done
status=0
wait "$pid" || status=$?
grep -E '^autoplay: campaign' "$log" || true
echo "external samples: $(($(wc -l <"$samples") - 1)), peak $(awk 'NR > 1 && $2 > m {m = $2} END {print m}' "$samples") kB"
if [ "$status" -ne 0 ]; then
  echo "soak: the game ended with status $status; see $log" >&2
  grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error|LOST' "$log" | head -5 >&2 || true
  exit 1
fi
python3 - "$log" "$campaigns" <<'PY'
import re, sys
lines = open(sys.argv[1]).read()
rss = [float(m) for m in re.findall(r"^autoplay: campaign \d+ of \d+ complete, resident ([0-9.]+) MB", lines, re.M)]
want = int(sys.argv[2])
if len(rss) != want:
    sys.exit(f"soak: {len(rss)} of {want} campaigns completed")
first, worst = rss[0], max(rss[1:] or rss)
growth = (worst - first) / first * 100
print(f"soak: {want} campaigns, resident after the first {first:.1f} MB, largest after a later one {worst:.1f} MB ({growth:+.1f} %)")
if growth > 5.0:
    sys.exit("soak: resident memory grew by more than 5 % after the first campaign")
PY
