#!/usr/bin/env python3
"""Writes the compact level data content/levels/level01.json .. level20.json.

Each level is a road drawn as a polygon of corners that are rounded off with arcs, scaled so
that the centre line has the level's length. Races (1-5, 7, 9, 11, 13, 15, 17, 19) are closed
laps that start halfway along the first side; rides (6, 8, ..., 20) are open routes from the
first corner to the last.

Keys of a level file (read by gameplay.py, rides.py, the autopilot and TrackBuilder):
    level, name, kind ("race" | "ride"), theme, weather ("clear" | "rain" | "fog" | "snow" |
    "night"), seed (scenery), width (metres), closed, centerline ([[x, z], ...], metres),
    rivals ([{"skill": 0..1, "topSpeed": m/s}, ...], races only)

Usage: python3 tools/content/levels.py [--check]   (--check: fail if a file is stale)
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

ARC_STEP_DEG = 12.0    # arcs are sampled at most this many degrees apart
STRAIGHT_STEP = 100.0  # straights are split into pieces at most this long, metres

# Corner polygons in arbitrary units (scaled to the level's length). Races go round in the
# listed order; the start line is halfway along the side from the first corner to the second.
SHAPES = {
    "rectangle": [(0, 0), (0, 2), (1, 2), (1, 0)],
    "ell": [(0, 0), (0, 2), (1, 2), (1, 1), (2, 1), (2, 0)],
    "ring": [(0, 0), (0, 2.2), (0.6, 2.9), (1.6, 2.9), (2.2, 2.2), (2.2, 0), (1.6, -0.7), (0.6, -0.7)],
    "hairpins": [(0, 0), (0, 2), (0.7, 2), (0.7, 0.6), (1.3, 0.6), (1.3, 2), (2, 2), (2, 0)],
    "wedge": [(0, 0), (0, 1.6), (0.5, 2.2), (2, 0.4), (1.8, 0)],
    "cross": [(0, 0), (0, 1), (-0.7, 1), (-0.7, 1.7), (0, 1.7), (0, 2.4), (0.8, 2.4), (0.8, 1.7),
              (1.5, 1.7), (1.5, 1), (0.8, 1), (0.8, 0)],
    "chicane": [(0, 0), (0, 1.1), (0.25, 1.35), (0, 1.6), (0, 2.6), (1.6, 2.6), (1.9, 1.3), (1.6, 0)],
    "canyon": [(0, 0), (0, 1.2), (0.5, 1.9), (0.2, 2.6), (1.3, 3), (2.1, 2.2), (1.6, 1.2), (2, 0.3),
               (1.1, -0.2)],
    "horseshoe": [(0, 0), (0, 2.4), (1.9, 2.4), (1.9, 0), (1.3, 0), (1.3, 1.6), (0.6, 1.6), (0.6, 0)],
    "dee": [(0, 0), (0, 2.6), (1.0, 2.6), (1.7, 2.1), (2.0, 1.3), (1.7, 0.5), (1.0, 0)],
    "zigzag": [(0, 0), (0, 1.8), (0.5, 2.4), (1.0, 1.8), (1.5, 2.4), (2.0, 1.8), (2.0, 0), (1.4, -0.5),
               (0.6, -0.5)],
    "grand": [(0, 0), (0, 2.0), (0.4, 2.5), (1.2, 2.5), (1.2, 1.8), (2.0, 1.8), (2.4, 2.6), (3.0, 2.6),
              (3.0, 0.6), (2.2, 0.6), (1.6, 0), (0.8, -0.4)],
    # Rides: open routes through the streets.
    "avenue": [(0, 0), (0, 1.0), (0.6, 1.0), (0.6, 2.2), (-0.3, 2.2), (-0.3, 3.2)],
    "waterfront": [(0, 0), (0, 0.9), (1.0, 0.9), (1.0, 1.9), (0.2, 1.9), (0.2, 2.8), (1.4, 2.8)],
    "switchback": [(0, 0), (0, 1.0), (0.9, 1.0), (0.9, 1.7), (-0.2, 1.7), (-0.2, 2.5), (0.9, 2.5),
                   (0.9, 3.3)],
    "boulevard": [(0, 0), (0, 1.2), (0.8, 1.6), (0.8, 2.6), (0, 3.0), (0, 3.9), (1.0, 4.2)],
    "spiral": [(0, 0), (0, 2.0), (1.6, 2.0), (1.6, 0.5), (0.6, 0.5), (0.6, 1.4), (1.1, 1.4)],
    "meander": [(0, 0), (0, 0.8), (0.7, 0.8), (0.7, 0.2), (1.4, 0.2), (1.4, 1.2), (0.5, 1.6), (0.5, 2.4),
                (1.6, 2.4)],
    "trail": [(0, 0), (0.2, 1.1), (-0.4, 1.8), (0.3, 2.6), (1.2, 2.4), (1.6, 3.3), (1.0, 4.0)],
    "marathon": [(0, 0), (0, 1.0), (1.0, 1.0), (1.0, 0.3), (2.0, 0.3), (2.0, 1.6), (1.2, 1.6), (1.2, 2.4),
                 (2.4, 2.4), (2.4, 3.2)],
}

# One row per level: name, kind, theme, weather, shape, length (m), corner radius (m), width (m),
# rivals as (count, best rival's top speed m/s, skill of the weakest, skill of the best).
LEVELS = {
    1: ("City Hall Loop", "race", "downtown", "clear", "rectangle", 1650, 34, 14, (3, 30.1, 0.45, 0.55)),
    2: ("Harbour Run", "race", "docks", "fog", "ell", 1580, 30, 14, (3, 29.9, 0.47, 0.58)),
    3: ("Ring Road", "race", "highway", "clear", "ring", 1720, 60, 15, (4, 30.2, 0.5, 0.62)),
    4: ("Pine Pass", "race", "snow hills", "snow", "hairpins", 2150, 26, 14, (4, 31.6, 0.52, 0.65)),
    5: ("Mesa Circuit", "race", "desert", "clear", "wedge", 2325, 40, 15, (5, 30.3, 0.55, 0.68)),
    6: ("Midnight Errand", "ride", "night", "night", "avenue", 1960, 28, 14, None),
    7: ("Midtown Cross", "race", "downtown", "rain", "cross", 2710, 28, 14, (5, 31.2, 0.58, 0.72)),
    8: ("Container Yard", "ride", "docks", "clear", "waterfront", 2370, 28, 14, None),
    9: ("Interchange", "race", "highway", "fog", "chicane", 3650, 45, 15, (5, 31.3, 0.62, 0.76)),
    10: ("Frozen Delivery", "ride", "snow hills", "snow", "switchback", 2700, 30, 14, None),
    11: ("Canyon Dash", "race", "desert", "clear", "canyon", 4340, 42, 15, (6, 31.85, 0.66, 0.8)),
    12: ("Neon Alleys", "ride", "night", "rain", "boulevard", 2915, 30, 14, None),
    13: ("After Dark", "race", "night", "night", "horseshoe", 4900, 32, 14, (6, 31.9, 0.7, 0.84)),
    14: ("Motorway Courier", "ride", "highway", "rain", "spiral", 3060, 34, 14, None),
    15: ("Glacier Ring", "race", "snow hills", "fog", "dee", 5100, 45, 15, (6, 31.65, 0.74, 0.88)),
    16: ("Dune Road", "ride", "desert", "clear", "meander", 3420, 32, 14, None),
    17: ("Dockside Grand Prix", "race", "docks", "rain", "zigzag", 5700, 34, 15, (7, 31.3, 0.78, 0.92)),
    18: ("Rush Hour", "ride", "downtown", "fog", "trail", 3560, 34, 14, None),
    19: ("Night Highway", "race", "highway", "night", "grand", 6300, 40, 16, (7, 31.25, 0.82, 0.96)),
    20: ("Last Run", "ride", "night", "snow", "marathon", 4125, 30, 14, None),
}


def _round_corners(corners, radius, closed):
    """The centre line of `corners` with every corner replaced by an arc of `radius`."""
    n = len(corners)
    pts = []
    idx = range(n) if closed else range(1, n - 1)
    if not closed:
        pts.append(corners[0])
    for i in idx:
        p, c, q = corners[i - 1], corners[i], corners[(i + 1) % n]
        a = (p[0] - c[0], p[1] - c[1])
        b = (q[0] - c[0], q[1] - c[1])
        la, lb = math.hypot(*a), math.hypot(*b)
        a, b = (a[0] / la, a[1] / la), (b[0] / lb, b[1] / lb)
        cos_in = max(-1.0, min(1.0, a[0] * b[0] + a[1] * b[1]))
        inner = math.acos(cos_in)               # angle between the two sides at the corner
        turn = math.pi - inner                  # how far the road turns
        if turn < 1e-3:
            pts.append(c)
            continue
        r = min(radius, 0.45 * min(la, lb) * math.tan(inner / 2))
        d = r / math.tan(inner / 2)             # corner to the arc's ends
        start = (c[0] + a[0] * d, c[1] + a[1] * d)
        bis = (a[0] + b[0], a[1] + b[1])
        lbis = math.hypot(*bis)
        h = r / math.sin(inner / 2)
        centre = (c[0] + bis[0] / lbis * h, c[1] + bis[1] / lbis * h)
        a0 = math.atan2(start[1] - centre[1], start[0] - centre[0])
        end = (c[0] + b[0] * d, c[1] + b[1] * d)
        a1 = math.atan2(end[1] - centre[1], end[0] - centre[0])
        sweep = (a1 - a0 + math.pi) % (2 * math.pi) - math.pi
        steps = max(2, int(math.ceil(abs(math.degrees(sweep)) / ARC_STEP_DEG)))
        for k in range(steps + 1):
            t = a0 + sweep * k / steps
            pts.append((centre[0] + r * math.cos(t), centre[1] + r * math.sin(t)))
    if not closed:
        pts.append(corners[-1])
    return pts


def _split_straights(pts, closed):
    out = []
    n = len(pts)
    last = n if closed else n - 1
    for i in range(last):
        a, b = pts[i], pts[(i + 1) % n]
        out.append(a)
        d = math.dist(a, b)
        pieces = int(math.ceil(d / STRAIGHT_STEP))
        for k in range(1, pieces):
            t = k / pieces
            out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    if not closed:
        out.append(pts[-1])
    return out


def _length(pts, closed):
    segs = list(zip(pts, pts[1:] + ([pts[0]] if closed else [])))
    return sum(math.dist(a, b) for a, b in segs)


def _rounded(corners, scale, radius, closed):
    pts = [(x * scale, z * scale) for x, z in corners]
    if not closed:
        return _round_corners(pts, radius, False)
    # The start point lies on a straight side, so it is kept as it is and leads the lap.
    rounded = _round_corners(pts, radius, True)
    k = rounded.index(pts[0])
    return rounded[k:] + rounded[:k]


def centerline(shape, length, radius, closed):
    corners = SHAPES[shape]
    if closed:
        # Start halfway along the side from the first corner to the second.
        a, b = corners[0], corners[1]
        corners = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)] + corners[1:] + corners[:1]
    scale = 100.0
    for _ in range(30):  # the length is nearly linear in the scale: a few rounds converge
        scale *= length / _length(_rounded(corners, scale, radius, closed), closed)
    return _split_straights(_rounded(corners, scale, radius, closed), closed)


def closest_approach(pts, closed, skip=150.0):
    """Smallest distance between two points of the line more than `skip` metres apart along it."""
    s, acc = [0.0], 0.0
    for a, b in zip(pts, pts[1:]):
        acc += math.dist(a, b)
        s.append(acc)
    total = _length(pts, closed)
    best = float("inf")
    for i, p in enumerate(pts):
        for j in range(i + 1, len(pts)):
            along = s[j] - s[i]
            if closed:
                along = min(along, total - along)
            if along > skip:
                best = min(best, math.dist(p, pts[j]))
    return best


def rivals(stats):
    count, best, weak, strong = stats
    out = []
    for i in range(count):
        f = i / (count - 1) if count > 1 else 1.0
        out.append({"skill": round(weak + (strong - weak) * f, 3),
                    "topSpeed": round(best - 0.45 * (count - 1 - i), 2)})
    return out


def level(n):
    name, kind, theme, weather, shape, length, radius, width, riv = LEVELS[n]
    closed = kind == "race"
    pts = centerline(shape, length, radius, closed)
    # Centre the level on the origin's neighbourhood: the start point stays at a round spot.
    ox, oz = pts[0]
    d = {"level": n, "name": name, "kind": kind, "theme": theme, "weather": weather, "seed": 7919 * n,
         "width": width, "closed": closed,
         "centerline": [[round(x - ox, 1), round(z - oz, 1)] for x, z in pts],
         "rivals": rivals(riv) if riv else []}
    return d


def render(d):
    head = {k: v for k, v in d.items() if k not in ("centerline", "rivals")}
    lines = ["{"]
    for k, v in head.items():
        lines.append('  "%s": %s,' % (k, json.dumps(v)))
    lines.append('  "centerline": %s,' % json.dumps(d["centerline"]))
    lines.append('  "rivals": %s' % json.dumps(d["rivals"]))
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    stale = []
    for n in range(1, 21):
        path = os.path.join(ROOT, "content", "levels", "level%02d.json" % n)
        text = render(level(n))
        if "--check" in sys.argv:
            with open(path) as f:
                if f.read() != text:
                    stale.append(path)
            continue
        with open(path, "w") as f:
            f.write(text)
    if stale:
        sys.exit("stale level data (run tools/content/levels.py): " + ", ".join(stale))


if __name__ == "__main__":
    main()
