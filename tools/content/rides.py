"""Ride content of the eight ride levels (6, 8, ..., 20): checkpoint chains, traffic,
obstacles and the end marker, for the GamePlay scene.

Contract with gameplay.py:
    build(level, track) -> {"objects": [object dicts placed under the level root],
                            "traffic": id of the level's traffic group object or None}
or None for a race level. `track` is the level's compact data (content/levels/levelNN.json):
"kind" ("ride" or "race"), "centerline" ([[x, z], ...] from the start), "closed", "width".

Triggers stand clear of the ground (bottoms 5-10 cm up) so that only riders and vehicles touch them.

Layout along the centre line (s = metres from its first point; the player starts at s = -5):
checkpoints every stretch up to s = L - 70, the end marker at s = L - 25. The stretches between
checkpoints take turns: traffic first (a loop route up the right-hand lane and back down the
other, with two cars half a loop apart, the first starting 30 m ahead of the rider) and
obstacles (barriers that leave one side open, later levels also sliding ones). All ids carry the level prefix "l<N>_".

Also rider_look(bike_id): the rider's body, helmet and style pieces with LoadPlayer, for the
bikes in gameplay.py.
"""

import math
from scenejson import obj as _obj, r3 as _r3

RIDE_LEVELS = (6, 8, 10, 12, 14, 16, 18, 20)
RIDERS = 9
LANE = 3.5                  # lane centre from the road's centre line, metres
CAR_SPEED = 9.0             # m/s along the traffic routes
WHEEL_RADIUS = 0.36         # metres; wheel spinners turn at the rolling speed
CAR_COLOURS = 4


# Helpers -----------------------------------------------------------------------------------

def _comp(type_, **fields):
    d = {"type": type_}
    d.update(fields)
    return d


def _mesh(name, shape, material, position=(0, 0, 0), scale=(1, 1, 1), rotation=None, extra=None):
    comps = [_comp("MeshRenderer", mesh=shape, materials=[material])] + (extra or [])
    return _obj(name, comps, position=position, scale=scale, rotation=rotation)


def _segments(points, closed):
    return list(zip(points, points[1:] + ([points[0]] if closed else [])))


def _length(points, closed):
    return sum(math.dist(a, b) for a, b in _segments(points, closed))


def _heading(a, b):
    """Yaw in degrees about +Y that turns +Z from a towards b."""
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def _along(points, closed, s, lateral=0.0):
    """Point at arc length s along the centre line, `lateral` metres to its right, and the yaw."""
    segs = _segments(points, closed)
    left = max(0.0, s)
    for a, b in segs:
        d = math.dist(a, b)
        if left <= d or (a, b) == segs[-1]:
            t = min(1.0, left / d) if d else 0.0
            yaw = _heading(a, b)
            y = math.radians(yaw)
            x = a[0] + (b[0] - a[0]) * t + math.cos(y) * lateral
            z = a[1] + (b[1] - a[1]) * t - math.sin(y) * lateral
            return (x, z), yaw
        left -= d
    raise ValueError("empty centre line")


# Checkpoints and the end ----------------------------------------------------------------------

def _checkpoint(pre, i, spot, yaw, width, next_id, last, hide_id):
    fields = {"gpm": "#gpm", "nextDestination": "#" + next_id, "isLast": last, "reachedSound": "#checkpointSound"}
    if last:
        fields["hideDest"] = "#" + hide_id
    half = width / 2 + 1
    return _obj("CheckPnt_%d" % i, [
        _comp("BoxCollider", isTrigger=True, isStatic=True, size=[width + 6, 6, 3], center=[0, 3.1, 0]),
        _comp("DestinationPoint", **fields),
    ], [
        _mesh("postLeft", "box", "rideCheckpoint", position=[-half, 2.5, 0], scale=[0.4, 5, 0.4]),
        _mesh("postRight", "box", "rideCheckpoint", position=[half, 2.5, 0], scale=[0.4, 5, 0.4]),
        _mesh("banner", "box", "rideCheckpoint", position=[0, 5.2, 0], scale=[2 * half + 0.4, 0.6, 0.2]),
        # Only the next checkpoint is active, so its marker is the one that pulses (ScalingObject):
        # a cone over the gate, point down, swelling to 1.35 times its size and back once a second.
        _mesh("marker", "cone", "rideMarker", position=[0, 8.2, 0], scale=[1.4, 1.8, 1.4], rotation=[180, 0, 0],
              extra=[_comp("ScalingObject", minSize=1.0, maxSize=1.35, speed=2.0)]),
    ], id="%scp%d" % (pre, i), tag="cp", active=(i == 0), position=[spot[0], 0, spot[1]], rotation=[0, yaw, 0])


def _end_marker(pre, spot, yaw, width):
    return _obj("endMarker", [
        _comp("MeshRenderer", mesh="box", materials=["rideEnd"]),
        _comp("BoxCollider", isTrigger=True, isStatic=True, size=[1.2, 60, 1.5], center=[0, 30.5, 0]),
        _comp("Obstacles", gpm="#gpm", materialToRender="rideWarning", isAnimator=False),
    ], id=pre + "end", tag="End", position=[spot[0], 0.05, spot[1]], rotation=[0, yaw, 0],
        scale=[width, 0.1, 4])


def _guide(pre, points, closed, until):
    """Floating chevrons along the road up to the last checkpoint: removed when it is reached."""
    arrows = []
    s, i = 40.0, 0
    while s < until - 20:
        spot, yaw = _along(points, closed, s)
        arrows.append(_mesh("arrow%d" % i, "cone", "rideGuide", position=[spot[0], 4, spot[1]],
                            scale=[1.2, 1.6, 1.2], rotation=[90, yaw, 0]))
        s += 60.0
        i += 1
    return _obj("routeGuide", children=arrows, id=pre + "routeGuide")


def chase_lights(name, position, length):
    """A strip of bulbs along a banner whose light chases along it (MoveShaderOffset scrolls
    the bulbs' texture), showing on both faces of the banner."""
    return _mesh(name, "box", "rideChaseLights", position=position, scale=[length, 0.32, 0.36],
                 extra=[_comp("MoveShaderOffset", scrollSpeed=0.35)])


# Obstacles ------------------------------------------------------------------------------------

def _barrier(pre, k, spot, yaw, width, side):
    """A barrier across one half of the road (side +1 right, -1 left); the other half is open."""
    span = width / 2 - 0.5
    centre = _along_offset(spot, yaw, side * (width / 4 + 0.25))
    return _obj("barrier%d" % k, [
        _comp("MeshRenderer", mesh="box", materials=["rideBarrier"]),
        _comp("BoxCollider", isTrigger=True, size=[1, 1.8, 2.5], center=[0, 0.44, 0]),
        _comp("Obstacles", gpm="#gpm", materialToRender="rideWarning", isAnimator=False),
    ], id="%sobstacle%d" % (pre, k), tag="obstacle", position=[centre[0], 0.6, centre[1]], rotation=[0, yaw, 0],
        scale=[span, 1.2, 0.8])


def _slider(pre, k, spot, yaw, width, phase):
    """A block that slides across the whole road, timed by its own animator."""
    return _obj("slidingBlock%d" % k, [
        _comp("MeshRenderer", mesh="box", materials=["rideSlider"]),
        _comp("BoxCollider", isTrigger=True, size=[1.1, 1.43, 2.5], center=[0, 0.25, 0]),
        _comp("Animator"),
        _comp("AnimatorSlide", offset=[(width / 2 - 2.0) / 3.0, 0, 0], period=4.0, phase=phase),
        _comp("Obstacles", gpm="#gpm", materialToRender="rideWarning", isAnimator=True),
    ], id="%sobstacle%d" % (pre, k), tag="obstacle", position=[spot[0], 0.75, spot[1]], rotation=[0, yaw, 0],
        scale=[3, 1.5, 1.2])


def _along_offset(spot, yaw, lateral):
    y = math.radians(yaw)
    return (spot[0] + math.cos(y) * lateral, spot[1] - math.sin(y) * lateral)


# Traffic --------------------------------------------------------------------------------------

def _route(pre, j, points, closed, s0, s1):
    """Loop: up the right-hand lane from s0 to s1, then back down the left-hand lane."""
    wps = []
    n = max(2, int((s1 - s0) / 10))
    for i in range(n + 1):
        spot, _ = _along(points, closed, s0 + (s1 - s0) * i / n, LANE)
        wps.append(spot)
    for i in range(n + 1):
        spot, _ = _along(points, closed, s1 - (s1 - s0) * i / n, -LANE)
        wps.append(spot)
    rid = "%sroute%d" % (pre, j)
    children = [_obj("wp%d" % i, position=[p[0], 0, p[1]]) for i, p in enumerate(wps)]
    return _obj("route%d" % j, children=children, id=rid), rid, wps


def _car(pre, j, c, route_id, wps, start, colour):
    p, q = wps[start], wps[(start + 1) % len(wps)]
    rpm = CAR_SPEED / (2 * math.pi * WHEEL_RADIUS) * 60
    wheels = [_obj("wheel%d" % w, [_comp("MeshRenderer", mesh="wheel", materials=["rideTyre"]),
                                   _comp("AutoMoveAndRotate", rotationSpeed=round(rpm, 1))],
                   position=[x, WHEEL_RADIUS, z], scale=[0.25, 2 * WHEEL_RADIUS, 2 * WHEEL_RADIUS])
              for w, (x, z) in enumerate([(-0.95, 1.35), (0.95, 1.35), (-0.95, -1.35), (0.95, -1.35)])]
    return _obj("trafficCar%d_%d" % (j, c), [
        _comp("RouteFollower", path="#" + route_id, speed=CAR_SPEED, turnRate=6, acceleration=3.5, loop=True,
              current=start),
        _comp("Traffic", gpm="#gpm"),
        _comp("Rigidbody", mass=1200, isKinematic=True, freezeRotation=True),
        _comp("BoxCollider", size=[1.9, 1.5, 4.2], center=[0, 0.8, 0]),
        # Looks ahead: anything it yields to within about 5 m in front stops it.
        _comp("BoxCollider", isTrigger=True, size=[2.6, 1.6, 5.5], center=[0, 1.1, 4.9]),
    ], [
        _mesh("body", "box", "rideCar%d" % colour, position=[0, 0.8, 0], scale=[1.9, 0.8, 4.2]),
        _mesh("cabin", "box", "rideCarGlass", position=[0, 1.45, -0.3], scale=[1.7, 0.6, 2.2]),
    ] + wheels, id="%scar%d_%d" % (pre, j, c), tag="Enemy", position=[p[0], 0, p[1]],
        rotation=[0, _heading(p, q), 0])


# Levels ---------------------------------------------------------------------------------------

def build(level, track):
    if level not in RIDE_LEVELS or track.get("kind") != "ride":
        return None
    pre = "l%d_" % level
    step = RIDE_LEVELS.index(level)           # 0 .. 7: later rides are busier
    points = [tuple(p) for p in track["centerline"]]
    closed = bool(track.get("closed", False))
    width = float(track.get("width", 14))
    total = _length(points, closed)

    count = 4 + step // 2
    last_s = total - 70
    marks = [60 + (last_s - 60) * (i + 1) / count for i in range(count)]
    objects, cars = [], []

    finish_banner = pre + "finishBanner"
    for i, s in enumerate(marks):
        spot, yaw = _along(points, closed, s)
        last = i == count - 1
        nxt = finish_banner if last else "%scp%d" % (pre, i + 1)
        objects.append(_checkpoint(pre, i, spot, yaw, width, nxt, last, pre + "routeGuide"))
    objects.append(_guide(pre, points, closed, marks[-1]))
    end_spot, end_yaw = _along(points, closed, total - 25)
    objects.append(_end_marker(pre, end_spot, end_yaw, width))
    banner_spot, banner_yaw = _along(points, closed, total - 25)
    objects.append(_obj("finishBanner", [], [
        _mesh("finishPostLeft", "box", "rideEnd", position=[-width / 2 - 1, 3, 0], scale=[0.5, 6, 0.5]),
        _mesh("finishPostRight", "box", "rideEnd", position=[width / 2 + 1, 3, 0], scale=[0.5, 6, 0.5]),
        _mesh("finishTop", "box", "rideEnd", position=[0, 6.2, 0], scale=[width + 3, 0.8, 0.3]),
        chase_lights("finishLights", [0, 6.2, 0], width + 2.6),
    ], id=finish_banner, active=False, position=[banner_spot[0], 0, banner_spot[1]], rotation=[0, banner_yaw, 0]))

    # Stretches between the start, the checkpoints and the end take turns: traffic first, so
    # that a rider meets cars within the first seconds of every ride.
    bounds = [0.0] + marks + [total - 25]
    obstacles, k, routes = [], 0, []
    for j, (a, b) in enumerate(zip(bounds, bounds[1:])):
        lo, hi = a + 25, b - 25
        if hi - lo < 40:
            continue
        if j % 2 == 1:
            s, side = lo, 1 if (j // 2) % 2 == 0 else -1
            gap = max(28.0, 55.0 - 3.0 * step)
            while s <= hi:
                spot, yaw = _along(points, closed, s)
                if step >= 2 and k % 3 == 2:
                    obstacles.append(_slider(pre, k, spot, yaw, width, phase=(k % 4) / 4.0))
                else:
                    obstacles.append(_barrier(pre, k, spot, yaw, width, side))
                    side = -side
                k += 1
                s += gap
        else:
            route, rid, wps = _route(pre, j, points, closed, lo, hi)
            routes.append(route)
            half = len(wps) // 2
            cars.append(_car(pre, j, 0, rid, wps, 0, len(cars) % CAR_COLOURS + 1))
            cars.append(_car(pre, j, 1, rid, wps, half, len(cars) % CAR_COLOURS + 1))
    objects.append(_obj("obstacles", children=obstacles, id=pre + "obstacles"))
    objects.append(_obj("trafficRoutes", children=routes, id=pre + "trafficRoutes"))
    traffic_id = pre + "trafficGroup"
    objects.append(_obj("Traffic", children=cars, id=traffic_id))
    return {"objects": objects, "traffic": traffic_id}


# Riders ---------------------------------------------------------------------------------------

def rider_look(bike_id):
    """The rider's torso and helmet, coloured for the chosen rider (material mode), and one of
    nine style pieces shown for the chosen rider (object mode). Children of the rider object."""
    jackets = ["riderJacket%d" % r for r in range(1, RIDERS + 1)]
    helmets = ["riderHelmet%d" % r for r in range(1, RIDERS + 1)]
    styles = []
    shapes = [("box", [0.42, 0.08, 0.32], [0, 0.45, 0]),      # shoulder stripe
              ("cone", [0.16, 0.25, 0.16], [0, 0.88, 0.05]),   # helmet spike
              ("box", [0.34, 0.36, 0.16], [0, 0.25, -0.22]),   # backpack
              ("sphere", [0.12, 0.12, 0.12], [0, 0.9, 0.05]),  # helmet knob
              ("box", [0.5, 0.06, 0.06], [0, 0.62, -0.1]),     # scarf
              ("cylinder", [0.3, 0.1, 0.3], [0, 0.05, 0]),     # belt
              ("box", [0.05, 0.2, 0.4], [0, 0.82, -0.05]),     # crest
              ("cone", [0.2, 0.3, 0.2], [0, 0.2, -0.25]),      # spine plate
              ("box", [0.44, 0.12, 0.34], [0, -0.05, 0])]      # kidney belt
    ids = []
    for r, (shape, scale, pos) in enumerate(shapes, start=1):
        sid = "%s_style%d" % (bike_id, r)
        ids.append("#" + sid)
        styles.append(_obj("style%d" % r, [_comp("MeshRenderer", mesh=shape, materials=["riderHelmet%d" % r])],
                           id=sid, position=pos, scale=scale, active=False))
    return [
        _mesh("torso", "box", "gpRider", position=[0, 0.2, 0], scale=[0.4, 0.6, 0.3],
              extra=[_comp("LoadPlayer", isMaterial=True, MaterialLayerNumber=0, materialToRender=jackets)]),
        _mesh("helmet", "sphere", "gpHelmet", position=[0, 0.68, 0.05], scale=[0.3, 0.3, 0.3],
              extra=[_comp("LoadPlayer", isMaterial=True, MaterialLayerNumber=0, materialToRender=helmets)]),
        _obj("riderStyle", [_comp("LoadPlayer", isMaterial=False, objectsToRender=ids)], styles),
    ]
