#!/usr/bin/env bash
# The committed GamePlay scene is what the generator makes from the level data and the story
# and ride content: run tools/content/gameplay.py after changing any of them.
set -euo pipefail
repo="$2"
python3 "$repo/tools/content/gameplay.py" --check
echo "gameplay_content_fresh: ok"
