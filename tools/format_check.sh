#!/usr/bin/env bash
# Every C++ file of the tree against .clang-format; names each file that drifts.
#   tools/format_check.sh        exit 1 on any drift (fix: clang-format -i FILE...)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
tc_install_packages "${TC_CHECK_GROUPS[@]}"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
