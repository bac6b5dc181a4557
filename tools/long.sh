#!/usr/bin/env bash
# The long runs (tests/long/), on a release build of the game: the game killed with SIGKILL at
# random moments over 1,000 runs while it saves progress and queues analytics, and a full disk
# when it saves; the whole campaign's analytics through a collector (killed and restarted on the
# way); then, without a filter, the soak run (tools/soak.sh: ten campaigns in one
# process under AddressSanitizer, about half an hour).
#   tools/long.sh [GTEST_FILTER]      (also ./test --long)
# TC_KILL_RUNS=N changes the number of kill runs, TC_LONG_WORKERS how many run side by side,
# TC_LONG_SEED the random seed (printed by each run), TC_FULLDISK_LIMIT=1 uses a file size limit
# in place of a full tmpfs.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
tc_install_packages "${TC_TEST_GROUPS[@]}"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target throttle test_long throttle-collector test_collector
# Private copies: a rebuild in the shared build folder during the run must not swap them.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp build/release/app/throttle build/release/tests/test_long build/release/collector/throttle-collector \
  build/release/tests/test_collector "$tmp/"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen TC_LONG=1 TC_THROTTLE="$tmp/throttle"
export TC_COLLECTOR="$tmp/throttle-collector"
"$tmp/test_long" --gtest_filter="${1:-*}"
"$tmp/test_collector" --gtest_filter="${1:-CollectorEndToEnd*}"
[ -n "${1:-}" ] || tools/soak.sh
