#!/usr/bin/env bash
# The game installed as a desktop program: `cmake --install` into a temporary prefix puts the
# binary, its content, the desktop entry, the metainfo, the icons and the man page in place; the
# installed binary, run headless from another folder, plays from its own installed content (and
# stops with status 4 naming that folder when the content is missing); the desktop entry and the
# metainfo pass desktop-file-validate and appstreamcli validate --pedantic without warnings (also
# with the project's address given, which adds the homepage and the screenshots); the licence the
# metainfo names is the LICENSE file's. `./run --uninstall PREFIX` removes every installed file
# and the folders left empty, and leaves other programs' files alone.
set -u
bin="$1"; repo="$2"
build="$(cd "$(dirname "$bin")/.." && pwd)"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
id=org.example.ThrottleCity
prefix="$tmp/prefix"

# Another program's file in a shared folder, which the uninstall must leave.
mkdir -p "$prefix/share/applications" && echo other >"$prefix/share/applications/other.desktop"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
cp "$build/install_manifest.txt" "$prefix/share/throttle-city/install_manifest.txt"  # as ./run --install does
for f in bin/throttle share/throttle-city/scenes/list.json share/throttle-city/config/default.json \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/man/man6/throttle.6.gz share/doc/throttle-city/copyright; do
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
mv "$prefix/share/elsewhere" "$prefix/share/throttle-city"
desktop-file-validate "$prefix/share/applications/$id.desktop" >"$tmp/dfv.txt" 2>&1 || { cat "$tmp/dfv.txt"; fail "desktop entry does not validate"; }
[ -s "$tmp/dfv.txt" ] && { cat "$tmp/dfv.txt"; fail "desktop-file-validate has remarks"; }
grep -qx "StartupWMClass=$id" "$prefix/share/applications/$id.desktop" || fail "no StartupWMClass=$id in the desktop entry"
validate() {  # FILE: appstreamcli, pedantic, no errors or warnings
  appstreamcli validate --pedantic --no-net "$1" >"$tmp/as.txt" 2>&1 || { cat "$tmp/as.txt"; fail "$1 does not validate"; }
  grep -E '^(E|W):' "$tmp/as.txt" && fail "$1: appstreamcli warns"
  return 0
}
meta="$prefix/share/metainfo/$id.metainfo.xml"
validate "$meta"
grep -q 'example.org\|<url' "$meta" && fail "the metainfo names a web address the project does not have"
for attr in money-advertising social-info violence-cartoon drugs-alcohol language-profanity; do
  grep -q "content_attribute id=\"$attr\"" "$meta" || fail "the content rating leaves out $attr"
done
grep -q '<release version="' "$meta" || fail "no release entry"
grep -q '<project_license>MIT</project_license>' "$meta" && head -1 "$repo/LICENSE" | grep -qx 'MIT License' ||
  fail "the metainfo's project_license does not match LICENSE"
cmake -DTC_SOURCE="$repo" -DTC_PROJECT_URL=https://throttle-city.test/src/ -DOUT="$tmp/with-url.xml" \
  -P "$repo/cmake/Metainfo.cmake" || fail "the metainfo with the project's address was not written"
validate "$tmp/with-url.xml"
grep -q '<url type="homepage">https://throttle-city.test/src</url>' "$tmp/with-url.xml" || fail "no homepage"
[ "$(grep -c '<image>https://throttle-city.test/src/docs/screenshots/' "$tmp/with-url.xml")" -ge 3 ] ||
  fail "the metainfo has too few screenshots"

bash "$repo/run" --uninstall "$prefix" >"$tmp/uninstall.out" 2>&1 || { cat "$tmp/uninstall.out"; fail "./run --uninstall failed"; }
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./share ./share/applications ./share/applications/other.desktop " ] ||
  fail "./run --uninstall left: $left"
bash "$repo/run" --uninstall "$prefix" >"$tmp/again.out" 2>&1 && fail "a second uninstall found something to remove"
grep -q "install_manifest.txt not found" "$tmp/again.out" || { cat "$tmp/again.out"; fail "the second uninstall does not say why"; }
echo "install_desktop: ok"
