#!/usr/bin/env bash
# The committed garage scenes' displays are what the generator makes from the bikes' content:
# run tools/content/showroom.py after changing either.
set -euo pipefail
repo="$2"
python3 "$repo/tools/content/showroom.py" --check
echo "showroom_content_fresh: ok"
