#!/usr/bin/env bash
# The Debian package: cpack builds a .deb from the build folder; lintian finds no errors in it; it
# holds the game in /usr/games, its content, desktop entry, metainfo, icons, compressed man page,
# copyright and changelog, and depends on the shared libraries the game links. Unpacked with
# dpkg-deb -x into a temporary root, the game runs headless from there on its packaged content,
# and the packaged desktop entry and metainfo validate.
set -u
bin="$1"
build="$(cd "$(dirname "$bin")/.." && pwd)"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed (not a Debian system)"; exit 0; }
done
command -v lintian >/dev/null || fail "lintian missing (tools/setup.sh installs it with ./test)"
id=org.example.ThrottleCity

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(ls "$tmp"/out/throttle-city_*_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$tmp/cpack.log"; fail "no .deb was made"; }

lintian --fail-on error "$deb" >"$tmp/lintian.txt" 2>&1 || { cat "$tmp/lintian.txt"; fail "lintian reports errors"; }
grep -q '^E:' "$tmp/lintian.txt" && { cat "$tmp/lintian.txt"; fail "lintian reports errors"; }

dpkg-deb -f "$deb" Depends >"$tmp/depends"
for lib in libsdl2 libbullet libepoxy libcurl libfontconfig libc6; do
  grep -q "$lib" "$tmp/depends" || { cat "$tmp/depends"; fail "the package does not depend on $lib"; }
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "not in section games"

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for f in usr/games/throttle usr/share/throttle-city/scenes/list.json usr/share/throttle-city/fonts/DejaVuSans.ttf \
         usr/share/throttle-city/fonts/LICENSE usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/256x256/apps/$id.png usr/share/man/man6/throttle.6.gz \
         usr/share/doc/throttle-city/copyright usr/share/doc/throttle-city/changelog.gz; do
  [ -e "$root/$f" ] || fail "not in the package: $f"
done
[ -e "$root/usr/bin" ] && fail "the package keeps an empty /usr/bin"
[ -e "$root/usr/games/throttle-content.txt" ] && fail "the build's content marker was packaged"

cd "$tmp"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/games/throttle" --headless --seconds 6 --data-dir "$tmp/data" \
  --trace "$tmp/t.jsonl" >"$tmp/run.out" 2>&1 || { cat "$tmp/run.out"; fail "the unpacked game failed"; }
grep -q '"kind":"scene","name":"MainMenu"' "$tmp/t.jsonl" || fail "the unpacked game never reached the main menu"
"$root/usr/games/throttle" --headless --seconds 5 --data-dir "$tmp/data2" --screenshot 4.8:"$tmp/panel.png" \
  >"$tmp/shot.out" 2>&1 || { cat "$tmp/shot.out"; fail "the unpacked game could not draw"; }
[ -s "$tmp/panel.png" ] || fail "no screenshot from the unpacked game"

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "the packaged desktop entry does not validate"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$tmp/as.txt" 2>&1 ||
  { cat "$tmp/as.txt"; fail "the packaged metainfo does not validate"; }
grep -E '^(E|W):' "$tmp/as.txt" && fail "the packaged metainfo has warnings"
echo "debian_package: ok"
