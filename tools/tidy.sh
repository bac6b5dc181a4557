#!/usr/bin/env bash
# The checks of .clang-tidy over every source file of the engine, the game and the executable,
# using the default build's compile commands (configured here when missing).
#   tools/tidy.sh        exit 1 when any check fires
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
tc_install_packages "${TC_CHECK_GROUPS[@]}"
[ -f build/default/compile_commands.json ] || cmake --preset default >/dev/null
mapfile -t files < <(git ls-files 'platform/*.cpp' 'game/*.cpp' 'app/*.cpp' | grep -v 'platform/render/StbImage.cpp')
# The build's flags are g++'s; clang does not know some of them.
run-clang-tidy -quiet -p build/default -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
  "${files[@]/#/$PWD/}" >build/default/tidy.log 2>&1 || {
  grep -E 'error:|warning:' build/default/tidy.log | sort -u >&2
  echo "clang-tidy: checks failed (build/default/tidy.log)" >&2
  exit 1
}
echo "clang-tidy: ${#files[@]} files clean"
