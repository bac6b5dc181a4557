#!/usr/bin/env bash
# The committed level data is what tools/content/levels.py writes: run it after changing the
# level table or the road shapes (and then tools/content/gameplay.py).
set -euo pipefail
repo="$2"
python3 "$repo/tools/content/levels.py" --check
echo "level_data_fresh: ok"
