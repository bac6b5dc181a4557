#!/usr/bin/env bash
# The shipped promotion picture is what tools/content/promo.py draws: run it after changing it.
set -euo pipefail
repo="$2"
python3 "$repo/tools/content/promo.py" --check
echo "promo_content_fresh: ok"
