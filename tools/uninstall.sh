#!/usr/bin/env bash
# Removes an install made by `./run --install PREFIX`: every file in the install manifest it kept
# (PREFIX/share/throttle-city/install_manifest.txt, the list `cmake --install` wrote), then each
# folder of those files that is left empty, up to but not including PREFIX. Folders that still
# hold other programs' files (share/applications, share/icons/hicolor/...) stay. A manifest line
# outside PREFIX is refused, so a damaged manifest cannot remove anything else.
set -euo pipefail
[ $# -eq 1 ] && [ -n "$1" ] || { echo "usage: tools/uninstall.sh PREFIX" >&2; exit 2; }
prefix="$(cd "$1" 2>/dev/null && pwd)" || { echo "uninstall: no such folder: $1" >&2; exit 2; }
manifest="$prefix/share/throttle-city/install_manifest.txt"
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest not found: the game was not installed there by ./run --install." >&2
  echo "An install made with cmake --install is removed with: xargs rm -f < BUILD/install_manifest.txt" >&2
  exit 2
fi
while IFS= read -r f || [ -n "$f" ]; do
  [ -z "$f" ] && continue
  case "$f" in
    "$prefix"/*) ;;
    *) echo "uninstall: refusing $f: not under $prefix" >&2; exit 1 ;;
  esac
  case "$f" in */../* | */..) echo "uninstall: refusing $f" >&2; exit 1 ;; esac
done <"$manifest"
dirs=()
while IFS= read -r f || [ -n "$f" ]; do
  [ -z "$f" ] && continue
  rm -f -- "$f"
  dirs+=("$(dirname "$f")")
done <"$manifest"
rm -f -- "$manifest"
dirs+=("$(dirname "$manifest")")
# Deepest first; each folder and its parents while they are empty, never PREFIX itself.
printf '%s\n' "${dirs[@]}" | sort -u -r | while IFS= read -r d; do
  while [ "$d" != "$prefix" ] && [ "${d#"$prefix"/}" != "$d" ] && rmdir -- "$d" 2>/dev/null; do
    d="$(dirname "$d")"
  done
done
echo "Uninstalled from $prefix"
