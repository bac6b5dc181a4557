#!/usr/bin/env bash
# Text without the system's fonts: in a mount namespace with the system font folders and
# fontconfig's cache hidden, the privacy panel is drawn with the game's own font, pixel for pixel
# as with the system's fonts in place, and its text is there. With the game's font gone too, the
# game stops with 4 and says that no font could be loaded, naming the files it tried.
set -u
bin="$1"; repo="$2"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Root may mount directly; anyone else through a user namespace mapped to root.
ns=(unshare -m)
[ "$(id -u)" -eq 0 ] || ns=(unshare -rm)
if ! "${ns[@]}" true 2>/dev/null; then echo "skipped: no mount namespaces here"; exit 0; fi
hidden() {
  "${ns[@]}" bash -c 'for d in /usr/share/fonts /usr/local/share/fonts /var/cache/fontconfig; do
      [ -d "$d" ] && mount -t tmpfs none "$d"; done
    [ -z "$(fc-list 2>/dev/null)" ] || { echo "fonts still visible"; exit 99; }
    exec "$@"' hidden "$@"
}

"$bin" --headless --seconds 5 --data-dir "$tmp/a" --screenshot 4.8:"$tmp/system.png" >"$tmp/a.out" 2>&1 ||
  { cat "$tmp/a.out"; fail "the plain run failed"; }
hidden "$bin" --headless --seconds 5 --data-dir "$tmp/b" --screenshot 4.8:"$tmp/hidden.png" >"$tmp/b.out" 2>&1 ||
  { cat "$tmp/b.out"; fail "the run without system fonts failed"; }
cmp -s "$tmp/system.png" "$tmp/hidden.png" || fail "the privacy panel differs without the system's fonts"
# The panel's body line (white text on the panel's dark grey, y 265..295, x 350..930) has
# near-white pixels: text was drawn.
python3 - "$tmp/hidden.png" <<'CHECK' || fail "the privacy panel has no text"
import sys, zlib, struct
data = open(sys.argv[1], "rb").read()
w, h, depth, ctype = struct.unpack(">IIBB", data[16:26])
assert depth == 8 and ctype in (2, 6), (depth, ctype)
bpp = 3 if ctype == 2 else 4
idat, pos = b"", 8
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT": idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
white = sum(1 for y in range(265, 296) for x in range(350, 931)
            if min(rows[y][x * bpp:x * bpp + 3]) > 200)
assert white > 300, white
CHECK

cp -r "$repo/content" "$tmp/content" && rm -rf "$tmp/content/fonts"
hidden "$bin" --headless --seconds 5 --content "$tmp/content" --data-dir "$tmp/c" \
  --screenshot 4.8:"$tmp/none.png" >"$tmp/c.out" 2>&1
status=$?
[ $status -eq 4 ] || { cat "$tmp/c.out"; fail "with no font at all: status $status, not 4"; }
grep -q "No font could be loaded" "$tmp/c.out" && grep -qF "$tmp/content/fonts/DejaVuSans.ttf" "$tmp/c.out" ||
  { cat "$tmp/c.out"; fail "the message does not say which font is missing"; }
[ -e "$tmp/none.png" ] && fail "a screenshot without text was written"
echo "fonts_hidden: ok"
