#!/usr/bin/env bash
# The committed Options screen is what its generator makes: run tools/content/options.py after
# changing it.
set -euo pipefail
repo="$2"
python3 "$repo/tools/content/options.py" --check
echo "options_content_fresh: ok"
