"""Moving props of the levels' scenery: people on the pavements, forklifts along the quays and a
helicopter circling in the distance, each carried along a route by MyWayPoint.

Contract with gameplay.py:
    build(level, track) -> [object dicts placed under the level root]
`track` is the level's compact data (content/levels/levelNN.json). Every prop is a mover object
followed by its route (an object whose children, in order, are the waypoints); neither has a
collider, so nothing here touches the ride. All ids carry the level prefix "l<N>_".

Where props go, relative to the road (see the theme builders of the scenery): barriers stand
2.4 m beyond the road's edge and the nearest scenery along straights (lamps, bollards, masts)
within another 4 m; buildings, containers and trees start further out. People and forklifts
keep to the strip between, on straight stretches only (on a bend the strip narrows); the
helicopter flies high above open ground. No route point or stretch between two points comes
nearer the road's centre line than the road's width (`clearance`).

MATERIALS: this module's materials, merged into the GamePlay scene's.
"""

import math
from scenejson import r3 as _r3

# Metres the road runs on past both ends of a ride's centre line (TrackBuilder::kRideRunOff).
RIDE_RUN_OFF = 40.0
BARRIER_GAP = 2.4           # road edge to barrier line (TrackBuilder::kBarrierGap)
STRIP = 5.6                 # barrier line to a walker's path
WALK_SPEED = 1.4            # m/s
WALK_LENGTH = 36.0          # metres of pavement a walker paces, end to end
WALK_LOOP_WIDTH = 1.6       # metres between the two directions of a walker's loop
FORKLIFT_SPEED = 3.0        # m/s
FORKLIFT_RUN = 26.0         # metres between a forklift's two stops
HELI_ALTITUDE = 42.0        # metres up
HELI_RADIUS = 55.0          # metres, radius of its circle
HELI_SPEED = 14.0           # m/s
HELI_MARGIN = 60.0          # metres its circle keeps from the road beyond the road's width
ROTOR_RPM = 240.0

WALKERS = {"downtown": 4, "night": 3, "docks": 2, "highway": 2, "snow hills": 3, "desert": 2}
FORKLIFTS = {"docks": 2}

MATERIALS = {
    "propSkin": {"color": [0.85, 0.66, 0.52, 1]},
    "propTrousers": {"color": [0.16, 0.17, 0.22, 1]},
    "propCoat1": {"color": [0.75, 0.25, 0.2, 1]},
    "propCoat2": {"color": [0.2, 0.45, 0.7, 1]},
    "propCoat3": {"color": [0.85, 0.7, 0.2, 1]},
    "propCoat4": {"color": [0.3, 0.55, 0.3, 1]},
    "propForklift": {"color": [0.95, 0.7, 0.1, 1]},
    "propMast": {"color": [0.2, 0.2, 0.22, 1]},
    "propTyre": {"color": [0.07, 0.07, 0.08, 1]},
    "propHeli": {"color": [0.85, 0.2, 0.12, 1]},
    "propHeliGlass": {"color": [0.2, 0.28, 0.36, 1]},
    "propBeacon": {"color": [1.0, 0.3, 0.2, 1], "unlit": True},
}
COATS = 4


# Geometry ----------------------------------------------------------------------------------

def road_line(track):
    """The road's centre line as drawn: rides run on past both ends."""
    pts = [tuple(p) for p in track["centerline"]]
    if track.get("closed") or len(pts) < 2:
        return pts, bool(track.get("closed"))

    def unit(a, b):
        d = math.dist(a, b)
        return ((b[0] - a[0]) / d, (b[1] - a[1]) / d)
    d0, d1 = unit(pts[0], pts[1]), unit(pts[-2], pts[-1])
    head = (pts[0][0] - d0[0] * RIDE_RUN_OFF, pts[0][1] - d0[1] * RIDE_RUN_OFF)
    tail = (pts[-1][0] + d1[0] * RIDE_RUN_OFF, pts[-1][1] + d1[1] * RIDE_RUN_OFF)
    return [head] + pts + [tail], False


def _segments(pts, closed):
    return list(zip(pts, pts[1:] + ([pts[0]] if closed else [])))


def _point_segment(p, a, b):
    ax, az = b[0] - a[0], b[1] - a[1]
    l2 = ax * ax + az * az
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * ax + (p[1] - a[1]) * az) / l2))
    return math.dist(p, (a[0] + ax * t, a[1] + az * t))


def distance_to_road(p, line, closed):
    return min(_point_segment(p, a, b) for a, b in _segments(line, closed))


def clearance(route, line, closed, step=1.0):
    """Nearest approach of a route (points in x, z, run as a loop) to the road's centre line,
    checked at its points and every `step` metres between them."""
    best = float("inf")
    for a, b in _segments(route, True):
        n = max(1, int(math.ceil(math.dist(a, b) / step)))
        for k in range(n + 1):
            t = k / n
            best = min(best, distance_to_road((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), line, closed))
    return best


def _straights(pts, closed, min_length):
    """Runs of the centre line that keep one heading (within 2 degrees), longest first, as
    (start point, unit direction, length)."""
    runs = []
    segs = _segments(pts, closed)
    i = 0
    while i < len(segs):
        a, b = segs[i]
        d = math.dist(a, b)
        if d == 0:
            i += 1
            continue
        u = ((b[0] - a[0]) / d, (b[1] - a[1]) / d)
        length, j = d, i + 1
        while j < len(segs):
            c, e = segs[j]
            dj = math.dist(c, e)
            if dj == 0:
                j += 1
                continue
            v = ((e[0] - c[0]) / dj, (e[1] - c[1]) / dj)
            if u[0] * v[0] + u[1] * v[1] < math.cos(math.radians(2)):
                break
            length += dj
            j += 1
        if length >= min_length:
            runs.append((a, u, length))
        i = j
    runs.sort(key=lambda r: -r[2])
    return runs


def _heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


# Objects -----------------------------------------------------------------------------------

def _mesh(name, shape, material, position, scale, rotation=None, extra=None):
    o = {"name": name, "position": _r3(position), "scale": _r3(scale),
         "components": [{"type": "MeshRenderer", "mesh": shape, "materials": [material]}] + (extra or [])}
    if rotation:
        o["rotation"] = _r3(rotation)
    return o


def _route(name, rid, points, y):
    return {"name": name, "id": rid,
            "children": [{"name": "wp%d" % i, "position": _r3([p[0], y, p[1]])} for i, p in enumerate(points)]}


def _mover(name, mid, route_id, points, y, speed, children, min_distance, reverse):
    """A prop on its route: in forward mode it starts on the first point; `reverse` runs the
    route from its last point to its first without end (a closed loop, or there and back for
    two points)."""
    start = points[0]
    ahead = points[-1] if reverse else points[1 % len(points)]
    return {"name": name, "id": mid, "position": _r3([start[0], y, start[1]]),
            "rotation": [0, round(_heading(start, ahead), 3), 0],
            "components": [{"type": "MyWayPoint", "path": "#" + route_id, "gpm": "#gpm", "speed": speed,
                            "minDistance": min_distance, "reverse": reverse}],
            "children": children}


def _person(name, coat):
    return [
        _mesh(name + "Legs", "box", "propTrousers", [0, 0.45, 0], [0.36, 0.9, 0.22]),
        _mesh(name + "Body", "box", coat, [0, 1.2, 0], [0.46, 0.62, 0.28]),
        _mesh(name + "Head", "sphere", "propSkin", [0, 1.68, 0], [0.28, 0.3, 0.28]),
    ]


def _forklift(name):
    wheels = [_mesh(name + "Wheel%d" % i, "cylinder", "propTyre", [x, 0.3, z], [0.6, 0.2, 0.6], [0, 0, 90])
              for i, (x, z) in enumerate([(-0.6, 0.7), (0.6, 0.7), (-0.6, -0.7), (0.6, -0.7)])]
    return [
        _mesh(name + "Body", "box", "propForklift", [0, 0.75, -0.2], [1.2, 0.9, 2.0]),
        _mesh(name + "Cab", "box", "propMast", [0, 1.7, -0.4], [1.1, 1.0, 1.0]),
        _mesh(name + "Mast", "box", "propMast", [0, 1.4, 1.0], [1.0, 2.8, 0.15]),
        _mesh(name + "Forks", "box", "propMast", [0, 0.25, 1.6], [0.8, 0.08, 1.1]),
    ] + wheels


def _helicopter(name):
    # The rotor's hub is turned so that its own x axis points up: the spinner turns it flat.
    rotor = {"name": name + "Rotor", "position": [0, 1.5, 0], "rotation": [0, 0, 90],
             "components": [{"type": "AutoMoveAndRotate", "rotationSpeed": ROTOR_RPM}],
             "children": [_mesh(name + "Blades", "box", "propMast", [0, 0, 0], [0.08, 11.0, 0.45])]}
    return [
        _mesh(name + "Body", "sphere", "propHeli", [0, 0, 0], [2.4, 2.2, 4.2]),
        _mesh(name + "Glass", "sphere", "propHeliGlass", [0, 0.25, 1.3], [1.8, 1.3, 1.8]),
        _mesh(name + "Tail", "box", "propHeli", [0, 0.4, -4.2], [0.35, 0.4, 5.0]),
        _mesh(name + "Fin", "box", "propHeli", [0, 1.0, -6.5], [0.15, 1.6, 0.9]),
        _mesh(name + "Skids", "box", "propMast", [0, -1.3, 0], [1.8, 0.1, 3.2]),
        _mesh(name + "Beacon", "sphere", "propBeacon", [0, -1.15, -1.0], [0.3, 0.3, 0.3]),
        rotor,
    ]


# Placement ---------------------------------------------------------------------------------

def _strip_spots(track, line, closed, count, lateral, length):
    """Up to `count` stretches of `length` metres beside straights of the road, `lateral`
    metres from its centre line, as (middle point, unit direction, side). The first two pace
    both sides of the start (behind the line in races, where the grid waits for the countdown;
    past it in rides); the others go beside the longest straights, alternating sides."""
    pts = [tuple(p) for p in track["centerline"]]
    a, b = pts[0], pts[1]
    d = math.dist(a, b)
    u0 = ((b[0] - a[0]) / d, (b[1] - a[1]) / d)
    s0 = -12.0 if track.get("closed") else 30.0
    starts = [((a[0] + u0[0] * s0, a[1] + u0[1] * s0), u0, side) for side in (1, -1)]
    runs = [((r[0][0] + r[1][0] * r[2] * 0.5, r[0][1] + r[1][1] * r[2] * 0.5), r[1], 1 if k % 2 == 0 else -1)
            for k, r in enumerate(_straights(pts, bool(track.get("closed")), length + 30)) if r[0] != pts[0]]
    spots = []
    for mid, u, side in (starts + runs)[:count]:
        right = (u[1], -u[0])
        spots.append(((mid[0] + right[0] * lateral * side, mid[1] + right[1] * lateral * side), u, side))
    return spots


def _walk_loop(mid, u, length, width):
    """A long loop along the pavement with rounded ends, so a walker turns gently."""
    right = (u[1], -u[0])
    half, r = length / 2, width / 2
    pts = []
    straight = 5
    for i in range(straight + 1):  # out along the near side
        s = -half + length * i / straight
        pts.append((mid[0] + u[0] * s - right[0] * r, mid[1] + u[1] * s - right[1] * r))
    for k in range(1, 6):  # round the far end
        t = math.pi * k / 6
        s, c = half + r * math.sin(t), -r * math.cos(t)
        pts.append((mid[0] + u[0] * s + right[0] * c, mid[1] + u[1] * s + right[1] * c))
    for i in range(straight + 1):  # back along the other side
        s = half - length * i / straight
        pts.append((mid[0] + u[0] * s + right[0] * r, mid[1] + u[1] * s + right[1] * r))
    for k in range(1, 6):
        t = math.pi * k / 6
        s, c = -half - r * math.sin(t), r * math.cos(t)
        pts.append((mid[0] + u[0] * s + right[0] * c, mid[1] + u[1] * s + right[1] * c))
    # The mover runs the route backwards: list it so that it walks the near side forwards.
    return list(reversed(pts))


def _heli_circle(line, closed, width):
    """A circle over open ground beside the road, as early along it as one fits: seen from the
    start, and never over the road."""
    reach = HELI_RADIUS + width + HELI_MARGIN + 5.0
    segs = _segments(line, closed)
    s = 0.0
    for a, b in segs:
        d = math.dist(a, b)
        if d == 0:
            continue
        u = ((b[0] - a[0]) / d, (b[1] - a[1]) / d)
        right = (u[1], -u[0])
        for k in range(int(d // 50) + 1):
            if s + 50 * k < 120:
                continue
            p = (a[0] + u[0] * 50 * k, a[1] + u[1] * 50 * k)
            for side in (1, -1):
                c = (p[0] + right[0] * reach * side, p[1] + right[1] * reach * side)
                circle = [(c[0] + HELI_RADIUS * math.sin(2 * math.pi * i / 24),
                           c[1] + HELI_RADIUS * math.cos(2 * math.pi * i / 24)) for i in range(24)]
                if clearance(circle, line, closed) > width + HELI_MARGIN:
                    return circle
        s += d
    return None


def build(level, track):
    pre = "l%d_" % level
    theme = track.get("theme", "highway")
    width = float(track.get("width", 14))
    line, closed = road_line(track)
    half = width / 2
    objects = []

    lateral = max(half + BARRIER_GAP + STRIP, width + WALK_LOOP_WIDTH / 2 + 1.0)
    walk_spots = _strip_spots(track, line, closed, WALKERS.get(theme, 0), lateral, WALK_LENGTH)
    for k, (mid, u, _) in enumerate(walk_spots):
        pts = _walk_loop(mid, u, WALK_LENGTH, WALK_LOOP_WIDTH)
        if clearance(pts, line, closed) <= width + 0.5:
            continue
        rid, mid_id = "%swalkRoute%d" % (pre, k), "%swalker%d" % (pre, k)
        objects.append(_mover("walker%d" % k, mid_id, rid, pts, 0.0, WALK_SPEED,
                              _person("walker%d" % k, "propCoat%d" % (k % COATS + 1)), 0.05, True))
        objects.append(_route("walkRoute%d" % k, rid, pts, 0.0))

    lift_spots = _strip_spots(track, line, closed, WALKERS.get(theme, 0) + FORKLIFTS.get(theme, 0),
                              lateral, FORKLIFT_RUN)[WALKERS.get(theme, 0):]
    for k, (mid, u, side) in enumerate(lift_spots):
        pts = [(mid[0] - u[0] * FORKLIFT_RUN / 2, mid[1] - u[1] * FORKLIFT_RUN / 2),
               (mid[0] + u[0] * FORKLIFT_RUN / 2, mid[1] + u[1] * FORKLIFT_RUN / 2)]
        if clearance(pts, line, closed) <= width + 0.5:
            continue
        rid, mid_id = "%sforkliftRoute%d" % (pre, k), "%sforklift%d" % (pre, k)
        objects.append(_mover("forklift%d" % k, mid_id, rid, pts, 0.0, FORKLIFT_SPEED,
                              _forklift("forklift%d" % k), 0.05, True))
        objects.append(_route("forkliftRoute%d" % k, rid, pts, 0.0))

    circle = _heli_circle(line, closed, width)
    if circle:
        rid = pre + "heliRoute"
        objects.append(_mover("helicopter", pre + "helicopter", rid, circle, HELI_ALTITUDE, HELI_SPEED,
                              _helicopter("helicopter"), 1.0, True))
        objects.append(_route("heliRoute", rid, circle, HELI_ALTITUDE))
    return objects
