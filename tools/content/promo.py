"""Draws the shipped cross-promotion picture, content/promo/rally.png (720 x 405, RGB).

The picture is the studio's own: a rider on a desert road at sunset, drawn from shapes here, so
no outside art ships. Its words (title and tag line) are not in the picture: the promotion box
draws the creative's text over it (content/config/default.json, "promotion").

    python3 tools/content/promo.py           # writes the picture
    python3 tools/content/promo.py --check   # exits 1 when the committed picture differs
"""

import math
import os
import struct
import sys
import zlib

W, H = 720, 405
HORIZON = 250


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ridge(x, base, amp, freq, phase):
    return base - amp * (0.55 * math.sin(x * freq + phase) + 0.3 * math.sin(x * freq * 2.3 + phase * 1.7)
                         + 0.15 * math.sin(x * freq * 5.1 + phase * 0.3))


def in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


# The bike and rider in side view, facing right, wheels on the road.
WHEELS = [(300, 318, 34), (440, 318, 34)]
BODY = [(300, 300), (335, 262), (400, 255), (445, 270), (452, 300), (420, 296), (370, 302), (330, 312)]
RIDER = [(350, 258), (362, 205), (392, 190), (412, 200), (430, 238), (418, 245), (398, 215), (385, 250)]
HELMET = (398, 178, 18)


def pixel(x, y):
    # Sky: deep blue above to orange at the horizon, the sun low on the left.
    if y < HORIZON:
        c = mix((0.16, 0.12, 0.35), (1.0, 0.55, 0.2), (y / HORIZON) ** 1.4)
        d = math.hypot(x - 170, y - 205)
        if d < 46:
            c = mix((1.0, 0.92, 0.55), (1.0, 0.75, 0.3), d / 46)
        elif d < 120:
            c = mix(c, (1.0, 0.8, 0.4), (1 - (d - 46) / 74) * 0.35)
        if y > ridge(x, 215, 30, 0.011, 1.0):
            c = mix((0.42, 0.2, 0.3), (0.55, 0.28, 0.3), (y - 185) / 65)
        if y > ridge(x, 238, 16, 0.021, 4.0):
            c = (0.3, 0.14, 0.24)
    else:
        # Sand, and the road narrowing to the horizon with a dashed centre line.
        t = (y - HORIZON) / (H - HORIZON)
        c = mix((0.78, 0.46, 0.28), (0.62, 0.34, 0.22), t)
        half = 8 + t * 330
        centre = 470 - t * 120
        if abs(x - centre) < half:
            c = mix((0.3, 0.27, 0.3), (0.2, 0.18, 0.22), t)
            if abs(x - centre) < 1 + t * 7 and math.sin(1.0 / (t + 0.05) * 6) > 0:
                c = (0.98, 0.85, 0.35)
            if abs(abs(x - centre) - half) < 1 + t * 4:
                c = (0.9, 0.88, 0.85)
    # The bike: wheels (tyre, rim, hub), body, rider, helmet with its visor.
    dark = (0.06, 0.06, 0.09)
    for wx, wy, r in WHEELS:
        d = math.hypot(x - wx, y - wy)
        if d < r:
            c = dark if d > r - 9 else ((0.75, 0.75, 0.8) if d > r - 12 or d < 6 else (0.18, 0.18, 0.22))
    if in_polygon(x, y, BODY):
        c = (0.95, 0.45, 0.08) if y < 285 else (0.12, 0.12, 0.16)
    if in_polygon(x, y, RIDER):
        c = (0.1, 0.12, 0.2)
    hx, hy, hr = HELMET
    if math.hypot(x - hx, y - hy) < hr:
        c = (0.98, 0.62, 0.1) if not (x > hx and hy - 6 < y < hy + 4) else (0.15, 0.2, 0.3)
    return c


def draw():
    rows = []
    for y in range(H):
        row = bytearray(b"\0")
        for x in range(W):
            r, g, b = pixel(x + 0.5, y + 0.5)
            row += bytes((int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5)))
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    # The engine's decoder reads any FF C4 pair in a file as a JPEG Huffman table header and may
    # refuse the picture: keep the first compression level whose bytes hold none.
    for level in range(9, 0, -1):
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, level)) + chunk(b"IEND", b""))
        if b"\xff\xc4" not in data:
            return data
    raise SystemExit("every compression level holds FF C4: change the picture")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "promo", "rally.png")
    raw = draw()
    if "--check" in sys.argv:
        # The pixels, not the bytes: another zlib may compress the same picture differently.
        with open(out, "rb") as f:
            committed = f.read()
        at, idat = 8, b""
        while at < len(committed):
            length = struct.unpack(">I", committed[at:at + 4])[0]
            if committed[at + 4:at + 8] == b"IDAT":
                idat += committed[at + 8:at + 8 + length]
            at += 12 + length
        if zlib.decompress(idat) != raw or b"\xff\xc4" in committed:
            print(f"{out} is stale: run tools/content/promo.py")
            return 1
        return 0
    data = png(raw)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
