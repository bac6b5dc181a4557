#!/usr/bin/env bash
# Plays the whole campaign with the bot (fixed seed, fresh data folder) on two builds and
# compares the traces byte for byte: the check that a restructuring changed no behaviour.
#
#   tools/trace_identity.sh [BASE_REV]     BASE_REV defaults to main; the other side is the
#                                          working tree as it is (uncommitted changes included)
#
# The base revision is built in a temporary worktree under build/, release preset. Exit 0 when
# the traces are identical, 1 (with the first differing lines) when not.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
base_rev="${1:-main}"
seed=20261225
out="build/trace-identity"
mkdir -p "$out"

campaign() { # BINARY TRACE
  local data
  data=$(mktemp -d)
  SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$1" --headless --autoplay --seed "$seed" \
    --seconds 7000 --data-dir "$data" --trace "$2" >/dev/null 2>&1 || {
    rm -rf "$data"
    echo "campaign run of $1 failed" >&2
    return 1
  }
  rm -rf "$data"
}

base_dir="$out/base"
rm -rf "$base_dir"
git worktree prune
git worktree add -q --detach "$base_dir" "$base_rev"
trap 'git worktree remove --force "$base_dir" 2>/dev/null || true' EXIT
(cd "$base_dir" && tc_build release --target throttle >/dev/null)
tc_build release --target throttle >/dev/null

campaign "$base_dir/build/release/app/throttle" "$out/base.jsonl" &
base_pid=$!
campaign build/release/app/throttle "$out/work.jsonl" &
work_pid=$!
wait "$base_pid"
wait "$work_pid"

if cmp -s "$out/base.jsonl" "$out/work.jsonl"; then
  echo "identical: $(wc -l <"$out/work.jsonl") trace lines, $(git rev-parse --short "$base_rev") vs working tree"
  exit 0
fi
echo "traces differ ($base_rev vs working tree); first differences:"
diff "$out/base.jsonl" "$out/work.jsonl" | head -20
exit 1
