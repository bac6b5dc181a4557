#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, with clang) and runs each for SECONDS, all at once.
#   tools/fuzz.sh SECONDS [TARGET...]
# Corpora grow in build/fuzz/corpus/<target> (seeded from the shipped content and from files the
# game's own code writes); a crash leaves its input in build/fuzz/crashes/ and fails the run.
# Prints one line per target: executions per second, coverage (edges) and corpus size.
# TC_FUZZ_SEED=N fixes libFuzzer's random seed (CI does, so that its run is one that was tried);
# unset, every run explores anew.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
tc_install_packages "${TC_FUZZ_GROUPS[@]}"
seconds="${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}"
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene_fuzz level_fuzz config_fuzz config_range_fuzz settings_fuzz image_fuzz promo_fuzz
  journal_fuzz scenario_fuzz cmdline_fuzz wire_fuzz replay_fuzz)

out=build/fuzz
cmake -S fuzz -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -j"$(nproc)" --target make_seeds "${targets[@]}"

rm -rf "$out/seeds"
"$out/make_seeds" content "$out/seeds" 16384
TC_FUZZ_WRITE_DICT="$out/scene.dict" "$out/scene_fuzz" >/dev/null 2>&1 || true
mkdir -p "$out/crashes" "$out/logs"

# Largest input per target, in bytes: room for 10,000 levels of nesting in the scene target, and
# for a compressed picture that inflates to tens of megabytes in the image target.
max_len() {
  case "$1" in
    scene_fuzz) echo 65536 ;;
    level_fuzz) echo 16384 ;;
    image_fuzz) echo 65536 ;;
    config_fuzz) echo 32768 ;;
    config_range_fuzz) echo 64 ;;
    *) echo 4096 ;;
  esac
}

# Scratch files of the targets that go through files: fast, private, removed afterwards.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )/tc-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for t in "${targets[@]}"; do
  seeds="$out/seeds/${t%_fuzz}"
  corpus="$out/corpus/$t"
  mkdir -p "$corpus"
  extra=()
  [ -n "${TC_FUZZ_SEED:-}" ] && extra+=(-seed="$TC_FUZZ_SEED")
  [ "$t" = scene_fuzz ] && [ -s "$out/scene.dict" ] && extra+=(-dict="$out/scene.dict")
  "$out/$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=20 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$out/crashes/$t-" "${extra[@]}" "$corpus" "$seeds" \
    >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done

# The summary reads the logs; a missing line must not end the script.
set +e +o pipefail
status=0
printf '%-16s %-8s %12s %10s %8s\n' target result "exec/s" "edges" corpus
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  result=ok
  wait "${pids[$i]}" || { result=CRASH; status=1; }
  log="$out/logs/$t.log"
  execs=$(grep -E '^stat::average_exec_per_sec:' "$log" | awk '{print $2}' | tail -1)
  edges=$(grep -Eo 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}')
  files=$(find "$out/corpus/$t" -type f | wc -l)
  printf '%-16s %-8s %12s %10s %8s\n' "$t" "$result" "${execs:-?}" "${edges:-?}" "$files"
  [ "$result" = ok ] || { echo "--- $log"; grep -E -A30 'ERROR|==ABORTING|deadly signal|Test unit written' "$log" | head -60; }
done
exit $status
