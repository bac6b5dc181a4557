#!/usr/bin/env bash
# The game installed as a desktop program: `cmake --install` into a temporary prefix puts the
# binary, its content, the desktop entry, the metainfo, the icons and the man page in place; the
# installed binary, run headless from another folder, plays from its own installed content (and
# stops with status 4 naming that folder when the content is missing); the desktop entry and the
# metainfo pass desktop-file-validate and appstreamcli validate.
set -u
bin="$1"; repo="$2"
build="$(cd "$(dirname "$bin")/.." && pwd)"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
id=org.example.ThrottleCity
prefix="$tmp/prefix"

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
for f in bin/throttle share/throttle-city/scenes/list.json share/throttle-city/config/default.json \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/man/man6/throttle.6; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
for size in 16 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -s "$png" ] || fail "no ${size}x${size} icon"
  # PNG header: width and height as big-endian 32-bit numbers at bytes 16..23.
  dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
  [ "$dims" = "0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] ||
    fail "${size}x${size} icon has the wrong size ($dims)"
done

mkdir -p "$tmp/elsewhere" && cd "$tmp/elsewhere"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/throttle" --headless --seconds 6 --data-dir "$tmp/data" \
  --trace "$tmp/t.jsonl" >"$tmp/run.out" 2>&1 || { cat "$tmp/run.out"; fail "the installed binary failed"; }
grep -q '"kind":"scene","name":"MainMenu"' "$tmp/t.jsonl" || fail "the installed game never reached the main menu"
[ -s "$tmp/data/settings.dat" ] || fail "no settings stored in the data folder"
[ -e "$tmp/data/throttle.log" ] || fail "no log in the data folder"

mv "$prefix/share/throttle-city" "$prefix/share/elsewhere"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/throttle" --headless --seconds 1 --data-dir "$tmp/data" \
  >"$tmp/missing.out" 2>&1
status=$?
[ $status -eq 4 ] || { cat "$tmp/missing.out"; fail "without its content the binary ended with $status, not 4"; }
grep -q "$prefix/share/throttle-city" "$tmp/missing.out" || { cat "$tmp/missing.out"; fail "the error does not name the content folder"; }
"$prefix/bin/throttle" --headless --seconds 1 --data-dir "$tmp/data" --content "$prefix/share/elsewhere" \
  >"$tmp/content.out" 2>&1 || { cat "$tmp/content.out"; fail "--content does not override"; }

command -v desktop-file-validate >/dev/null || fail "desktop-file-validate missing (tools/setup.sh installs desktop-file-utils)"
command -v appstreamcli >/dev/null || fail "appstreamcli missing (tools/setup.sh installs appstream)"
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo does not validate"
echo "install_desktop: ok"
