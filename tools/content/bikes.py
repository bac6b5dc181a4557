"""The nine player bikes, as they ride in the GamePlay scene and stand in the rider selection's
showroom: their looks (primitives, a style and colours per bike), their riders, and their
handling, which follows the four bars of the rider selection (speed, acceleration, handling,
braking). The rivals' bikes and riders come from here too.

Contract with gameplay.py and showroom.py:
    parts(rider, bike_id, spin=0) -> [object dicts]: the bike's body, children of the bike object
                    (+z forward, ground at y = 0, wheels 0.68 m across), with its two grips (ids
                    bike_id + "_gripLeft" / "_gripRight") and its wheels (ids bike_id +
                    "_frontWheel" / "_rearWheel"), each a WheelRotator turning at `spin`
                    revolutions per minute
    rolling_wheels(bike_id) -> a RollingWheels component turning those wheels with the speed
    style(rider) -> the bike's style, for rider_rig
    rider_rig(style, bike_id, body, components) -> the rider object: `body` (object dicts placed
                    as on a rider sitting upright at the seat, torso from 0 to 0.6 m) on the hip
                    bone, arms reaching for the grips through IKHandling, legs to the pegs
    rival_parts(i, rival_id) -> [object dicts]: rival i's bike (0-based) with its rider, in its
                    own colours
    controller(rider) -> {BikeController fields}
    materials() -> {material name: material} used by parts()
"""

import math
from scenejson import obj as _obj, r3 as _r3

# Bars of the rider selection, per bike: speed, acceleration, handling, braking.
BARS = [(25, 30, 20, 20), (30, 36, 27, 29), (36, 36, 35, 37), (42, 45, 44, 40), (42, 55, 40, 45),
        (50, 55, 50, 52), (60, 62, 58, 61), (70, 72, 71, 75), (85, 88, 90, 89)]

# Style and paint (main, accent) per bike.
STYLES = [
    ("commuter", [0.85, 0.12, 0.1], [0.95, 0.95, 0.95]),
    ("scrambler", [0.1, 0.35, 0.85], [0.9, 0.9, 0.9]),
    ("cafe", [0.1, 0.55, 0.25], [0.9, 0.8, 0.4]),
    ("tourer", [0.95, 0.75, 0.1], [0.2, 0.2, 0.22]),
    ("supermoto", [0.55, 0.15, 0.7], [0.95, 0.95, 0.2]),
    ("cruiser", [0.95, 0.45, 0.05], [0.15, 0.1, 0.08]),
    ("naked", [0.15, 0.15, 0.17], [0.9, 0.2, 0.1]),
    ("sport", [0.92, 0.92, 0.95], [0.1, 0.3, 0.8]),
    ("superbike", [0.1, 0.7, 0.75], [0.95, 0.75, 0.1]),
]


def controller(rider):
    """Bike 1 is the base machine (32 m/s, 9 m/s², grip 1.0, 18 m/s² brakes); each bar point
    above bike 1's adds a little."""
    speed, accel, handling, brakes = BARS[rider - 1]
    return {"topSpeed": round(32 + (speed - 25) * 0.1, 2), "acceleration": round(9 + (accel - 30) * 0.06, 2),
            "handling": round(1.0 + (handling - 20) * 0.004, 3), "braking": round(18 + (brakes - 20) * 0.06, 2)}


# Rivals' paint, jacket and helmet colours (rival i takes entry i modulo the list).
RIVALS = [([0.6, 0.1, 0.1], [0.25, 0.05, 0.05], [0.9, 0.9, 0.9]), ([0.2, 0.2, 0.6], [0.1, 0.1, 0.2], [0.95, 0.8, 0.1]),
          ([0.7, 0.65, 0.1], [0.2, 0.2, 0.2], [0.1, 0.1, 0.1]), ([0.1, 0.45, 0.3], [0.9, 0.9, 0.9], [0.1, 0.45, 0.3]),
          ([0.45, 0.2, 0.45], [0.15, 0.15, 0.15], [0.95, 0.5, 0.1]), ([0.6, 0.35, 0.1], [0.3, 0.2, 0.1], [0.2, 0.6, 0.9]),
          ([0.3, 0.3, 0.3], [0.8, 0.1, 0.1], [0.3, 0.3, 0.3])]
RIVAL_STYLES = ["sport", "naked", "supermoto", "superbike", "cafe", "scrambler", "sport"]


def materials():
    m = {"bikeChrome": {"color": [0.78, 0.8, 0.84, 1]}, "bikeSeat": {"color": [0.1, 0.09, 0.08, 1]},
         "bikeEngine": {"color": [0.28, 0.29, 0.32, 1]}, "bikeTyre": {"color": [0.07, 0.07, 0.08, 1]},
         "bikeLight": {"color": [1.0, 0.96, 0.75, 1], "unlit": True},
         "bikeTailLight": {"color": [0.95, 0.1, 0.08, 1], "unlit": True},
         "bikeGlass": {"color": [0.35, 0.45, 0.55, 0.55], "transparent": True}}
    for i, (_, paint, accent) in enumerate(STYLES, start=1):
        m["bikePaint%d" % i] = {"color": paint + [1]}
        m["bikeAccent%d" % i] = {"color": accent + [1]}
    m["riderSkinless"] = {"color": [0.12, 0.12, 0.14, 1]}
    for i, (paint, jacket, helmet) in enumerate(RIVALS, start=1):
        m["rivalPaint%d" % i] = {"color": paint + [1]}
        m["rivalJacket%d" % i] = {"color": jacket + [1]}
        m["rivalHelmet%d" % i] = {"color": helmet + [1]}
    return m


def _part(name, shape, material, position, scale, rotation=None):
    o = {"name": name, "position": _r3(position), "scale": _r3(scale)}
    if rotation:
        o["rotation"] = _r3(rotation)
    o["components"] = [{"type": "MeshRenderer", "mesh": shape, "materials": [material]}]
    return o


def style(rider):
    return STYLES[rider - 1][0]


def parts(rider, bike_id, spin=0.0):
    return _bike(STYLES[rider - 1][0], "bikePaint%d" % rider, "bikeAccent%d" % rider, bike_id, spin)


def rival_parts(i, rival_id):
    """A rival's bike and its crouched rider, in the rival's colours."""
    k = i % len(RIVALS) + 1
    jacket, helmet = "rivalJacket%d" % k, "rivalHelmet%d" % k
    kind = RIVAL_STYLES[i % len(RIVAL_STYLES)]
    body = [_part("riderTorso", "box", jacket, [0, 0.3, 0], [0.4, 0.6, 0.26]),
            _part("riderHelmet", "sphere", helmet, [0, 0.78, 0.06], [0.3, 0.3, 0.32]),
            _part("riderVisor", "box", "bikeSeat", [0, 0.8, 0.21], [0.2, 0.08, 0.04])]
    rider = rider_rig(kind, rival_id, body, [{"type": "BikeRiderAnimation", "handPlacement": True}],
                      sleeve=jacket)
    return _bike(kind, "rivalPaint%d" % k, helmet, rival_id, 0.0) + [rider]


def rolling_wheels(bike_id):
    return {"type": "RollingWheels", "wheels": ["#%s_frontWheel" % bike_id, "#%s_rearWheel" % bike_id],
            "wheelRadius": 0.34}


# The rider's rig: arm bones (upper arm 0.32 m, forearm 0.3 m) hang from the shoulders, 0.52 m
# above the hip bone and 0.23 m out; the hip bone sits on the seat. Each bike's rider is placed
# along the seat and bent forward at the hips (spineRotation) so that the grips lie at 88 % of
# the arm's reach: the elbows stay a little bent, whatever the bike.
UPPER_ARM, FOREARM, SHOULDER_UP, SHOULDER_OUT = 0.32, 0.3, 0.52, 0.23


def _shape(style):
    """Shape numbers per style: wheel widths (front, rear), wheelbase half, seat height, fork rake
    (degrees), bar height; where the grips are (height, along, half width)."""
    base = {"front": 0.12, "rear": 0.16, "half": 0.7, "seat": 0.82, "rake": -22, "bar": 1.0}
    base.update({
        "scrambler": {"front": 0.13, "rear": 0.15, "seat": 0.9, "bar": 1.08},
        "cafe": {"bar": 0.86, "seat": 0.8},
        "tourer": {"rear": 0.18, "half": 0.75, "bar": 1.04},
        "supermoto": {"front": 0.1, "rear": 0.13, "seat": 0.95, "bar": 1.12},
        "cruiser": {"rear": 0.22, "half": 0.82, "seat": 0.66, "rake": -34, "bar": 1.12},
        "naked": {"rear": 0.19},
        "sport": {"rear": 0.19, "bar": 0.88, "seat": 0.86},
        "superbike": {"rear": 0.21, "bar": 0.86, "seat": 0.88},
    }.get(style, {}))
    h = base["half"]
    base["grip"] = {"cafe": (0.84, h - 0.16, 0.25), "cruiser": (1.12, h - 0.3, 0.36)}.get(
        style, (base["bar"], h - 0.2, 0.29))
    return base


def _fit(style):
    """Where the rider sits (bike-local z of the hip bone) and how far forward it bends (degrees)."""
    shape = _shape(style)
    gy, gz, gx = shape["grip"]
    hip_y = shape["seat"] + 0.08
    want = 0.88 * (UPPER_ARM + FOREARM)
    best = None
    for zi in range(0, 26):
        z = -0.3 + zi * 0.01
        for p in range(-5, 56):
            a = math.radians(p)
            d = math.dist((SHOULDER_OUT, hip_y + SHOULDER_UP * math.cos(a), z + SHOULDER_UP * math.sin(a)),
                          (gx, gy, gz))
            score = abs(d - want) + 0.02 * abs(z + 0.22) + 0.001 * abs(p - 25)
            if best is None or score < best[0]:
                best = (score, z, p)
    return hip_y, best[1], best[2]


def _rot_x(a, v):
    c, s = math.cos(a), math.sin(a)
    return (v[0], c * v[1] - s * v[2], s * v[1] + c * v[2])


def _rot_z(a, v):
    c, s = math.cos(a), math.sin(a)
    return (c * v[0] - s * v[1], s * v[0] + c * v[1], v[2])


def _hanging_to(v):
    """Euler angles (degrees, applied z then x, no y) that turn a bone hanging along -y to point
    along the unit vector v, and the rotation's inverse as a function."""
    c = math.asin(max(-1.0, min(1.0, v[0])))
    a = math.atan2(-v[2], -v[1])
    return [math.degrees(a), 0, math.degrees(c)], lambda u: _rot_z(-c, _rot_x(-a, u))


def _arm_pose(style, sign):
    """The arm's scene pose on the upright bike: the pose the animator's solve gives it (elbow out
    and down), so that a rider copied before its first frame (a time trial's ghost) already holds
    the bars. Returns the Euler angles of the upper arm and of the forearm (in the upper arm's frame)."""
    hip_y, z, pitch = _fit(style)
    gy, gz, gx = _shape(style)["grip"]
    p = math.radians(pitch)
    unrot = lambda v: _rot_x(-p, v)  # rider frame -> hip bone frame
    grip = unrot((sign * gx, gy - hip_y, gz - z))
    hint = unrot((sign, -0.7, 0))
    s = (sign * SHOULDER_OUT, SHOULDER_UP, 0)
    to = [g - q for g, q in zip(grip, s)]
    d = math.hypot(*to)
    u = [x / d for x in to]
    d = min(max(d, abs(UPPER_ARM - FOREARM) + 1e-4), UPPER_ARM + FOREARM - 1e-4)
    along = sum(h * x for h, x in zip(hint, u))
    perp = [h - along * x for h, x in zip(hint, u)]
    n = math.hypot(*perp)
    perp = [x / n for x in perp]
    a = (UPPER_ARM ** 2 - FOREARM ** 2 + d * d) / (2 * d)
    h = math.sqrt(max(0.0, UPPER_ARM ** 2 - a * a))
    elbow = [q + x * a + y * h for q, x, y in zip(s, u, perp)]
    wrist = [q + x * d for q, x in zip(s, u)]
    upper_dir = [(e - q) / UPPER_ARM for e, q in zip(elbow, s)]
    upper, inverse = _hanging_to(upper_dir)
    fore = inverse([(w - e) / FOREARM for w, e in zip(wrist, elbow)])
    lower, _ = _hanging_to(fore)
    return upper, lower


def rider_rig(style, bike_id, body, components, sleeve="riderSkinless", sleeve_extra=(), extra=()):
    """`sleeve_extra`: components added to the arms' meshes; `extra`: further children."""
    hip_y, z, pitch = _fit(style)
    legs, glove = "riderSkinless", "bikeSeat"

    def arm(side, sign):
        # The wrist bone is the glove itself: nothing hangs below it, so its scale moves nothing.
        hand = _part(side + "Hand", "box", glove, [0, -FOREARM, 0], [0.1, 0.12, 0.11])
        forearm = _part("forearm", "box", sleeve, [0, -FOREARM / 2, 0], [0.1, FOREARM, 0.1])
        upper = _part("upperArm", "box", sleeve, [0, -UPPER_ARM / 2, 0], [0.11, UPPER_ARM, 0.11])
        forearm["components"] += list(sleeve_extra)
        upper["components"] += list(sleeve_extra)
        upper_rot, lower_rot = _arm_pose(style, sign)
        lower = _obj(side + "LowerArm", [], [forearm, hand], position=[0, -UPPER_ARM, 0], rotation=lower_rot)
        return _obj(side + "UpperArm", [], [upper, lower], position=[sign * SHOULDER_OUT, SHOULDER_UP, 0],
                    rotation=upper_rot)

    def leg(side, sign):
        return [_part("thigh" + side, "box", legs, [sign * 0.16, 0.02, 0.2], [0.14, 0.14, 0.44]),
                _part("shin" + side, "box", legs, [sign * 0.19, -0.26, 0.4], [0.12, 0.46, 0.12], [-12, 0, 0])]

    ik = {"type": "IKHandling", "IKWeight": 1.0, "rightHandTarget": "#%s_gripRight" % bike_id,
          "leftHandTarget": "#%s_gripLeft" % bike_id, "spineRotation": [pitch, 0, 0]}
    hips = _obj("Hips", [], body + [arm("Left", -1), arm("Right", 1)], rotation=[pitch, 0, 0])
    return _obj("rider", [{"type": "Animator", "humanoid": True}] + components + [ik],
                [hips] + leg("Left", -1) + leg("Right", 1) + list(extra), id=bike_id + "_rider",
                position=[0, hip_y, z])


def _wheel(name, bike_id, z, width, spin):
    """A wheel turning about its axle (x): tyre, hub and a cross of spokes that show it turning."""
    spokes = [_part("spoke%d" % k, "box", "bikeChrome", [0, 0, 0], [width + 0.03, 0.5, 0.035], [90 * k, 0, 0])
              for k in range(2)]
    return _obj(name, [{"type": "WheelRotator", "rotationSpeed": spin}],
                [_part("tyre", "wheel", "bikeTyre", [0, 0, 0], [width, 0.68, 0.68]),
                 _part("hub", "wheel", "bikeChrome", [0, 0, 0], [width + 0.02, 0.3, 0.3])] + spokes,
                id="%s_%s" % (bike_id, name), position=[0, 0.34, z])


def _bike(style, paint, accent, bike_id, spin):
    base = _shape(style)
    h, seat = base["half"], base["seat"]
    gy, gz, gx = base["grip"]
    out = [
        _wheel("frontWheel", bike_id, h, base["front"], spin),
        _wheel("rearWheel", bike_id, -h, base["rear"], spin),
        # Where the hands go (under the gloves): the ends of the bars.
        _obj("gripLeft", id=bike_id + "_gripLeft", position=[-gx, gy, gz]),
        _obj("gripRight", id=bike_id + "_gripRight", position=[gx, gy, gz]),
        _part("engine", "box", "bikeEngine", [0, 0.45, 0.05], [0.3, 0.3, 0.5]),
        _part("fork", "cylinder", "bikeChrome", [0, 0.62, h - 0.08], [0.07, 0.62, 0.07], [base["rake"], 0, 0]),
        _part("handlebar", "cylinder", "bikeChrome", [0, base["bar"], h - 0.2], [0.05, 0.66, 0.05], [0, 0, 90]),
        _part("seat", "box", "bikeSeat", [0, seat, -0.3], [0.3, 0.1, 0.55]),
        _part("tailLight", "box", "bikeTailLight", [0, seat, -0.66], [0.16, 0.06, 0.04]),
        _part("exhaust", "cylinder", "bikeChrome", [0.2, 0.4, -0.4], [0.09, 0.6, 0.09], [80, 0, 0]),
    ]
    if style in ("commuter", "scrambler", "cafe", "naked", "supermoto", "cruiser"):
        out.append(_part("headlight", "sphere", "bikeLight", [0, 0.9, h - 0.02], [0.18, 0.18, 0.12]))
    if style == "commuter":
        out += [_part("tank", "box", paint, [0, 0.78, 0.22], [0.34, 0.22, 0.45]),
                _part("sidePanel", "box", paint, [0, 0.66, -0.22], [0.32, 0.18, 0.3]),
                _part("tail", "box", paint, [0, 0.8, -0.6], [0.22, 0.12, 0.26], [10, 0, 0]),
                _part("frontGuard", "box", accent, [0, 0.72, h + 0.02], [0.14, 0.04, 0.36], [-10, 0, 0])]
    elif style == "scrambler":
        out += [_part("tank", "box", paint, [0, 0.82, 0.2], [0.32, 0.24, 0.42]),
                _part("stripe", "box", accent, [0, 0.95, 0.2], [0.1, 0.02, 0.43]),
                _part("frontGuard", "box", accent, [0, 0.78, h + 0.05], [0.12, 0.04, 0.4]),
                _part("highPipe", "cylinder", "bikeChrome", [-0.2, 0.7, -0.35], [0.08, 0.7, 0.08], [70, 0, 0]),
                _part("plate", "box", accent, [0, 1.0, h - 0.05], [0.26, 0.2, 0.03], [-15, 0, 0])]
    elif style == "cafe":
        out += [_part("tank", "box", paint, [0, 0.82, 0.2], [0.34, 0.26, 0.62]),
                _part("stripe", "box", accent, [0, 0.96, 0.2], [0.08, 0.02, 0.63]),
                _part("hump", "box", paint, [0, 0.9, -0.55], [0.28, 0.2, 0.22], [15, 0, 0]),
                _part("clipOns", "cylinder", "bikeChrome", [0, 0.84, h - 0.16], [0.04, 0.56, 0.04], [0, 0, 90])]
    elif style == "tourer":
        out += [_part("fairing", "box", paint, [0, 0.86, h - 0.12], [0.62, 0.42, 0.3], [-20, 0, 0]),
                _part("screen", "box", "bikeGlass", [0, 1.22, h - 0.2], [0.46, 0.36, 0.03], [-35, 0, 0]),
                _part("headlight", "box", "bikeLight", [0, 0.86, h + 0.03], [0.34, 0.1, 0.06]),
                _part("tank", "box", paint, [0, 0.84, 0.18], [0.42, 0.26, 0.45]),
                _part("panniers", "box", accent, [0, 0.62, -0.55], [0.78, 0.34, 0.44]),
                _part("topBox", "box", accent, [0, 1.02, -0.72], [0.4, 0.3, 0.34])]
    elif style == "supermoto":
        out += [_part("tank", "box", paint, [0, 0.86, 0.15], [0.28, 0.2, 0.45]),
                _part("beak", "box", accent, [0, 0.86, h + 0.06], [0.14, 0.04, 0.42], [-18, 0, 0]),
                _part("numberBoard", "box", accent, [0, 1.0, h - 0.12], [0.28, 0.24, 0.03], [-20, 0, 0]),
                _part("tail", "box", paint, [0, 0.98, -0.62], [0.18, 0.06, 0.44], [12, 0, 0]),
                _part("shroud", "box", paint, [0, 0.76, 0.3], [0.4, 0.22, 0.2])]
    elif style == "cruiser":
        out += [_part("tank", "sphere", paint, [0, 0.86, 0.2], [0.38, 0.26, 0.6]),
                _part("rearGuard", "box", paint, [0, 0.7, -h], [0.26, 0.06, 0.6], [-12, 0, 0]),
                _part("backrest", "box", "bikeChrome", [0, 1.05, -0.62], [0.04, 0.45, 0.04], [-10, 0, 0]),
                _part("pipes", "cylinder", "bikeChrome", [0.22, 0.34, -0.3], [0.1, 1.1, 0.1], [86, 0, 0]),
                _part("apeBars", "cylinder", "bikeChrome", [0, 1.12, h - 0.3], [0.04, 0.8, 0.04], [0, 0, 90]),
                _part("pegs", "box", accent, [0, 0.3, 0.45], [0.7, 0.05, 0.08])]
    elif style == "naked":
        out += [_part("tank", "box", paint, [0, 0.84, 0.2], [0.44, 0.28, 0.48]),
                _part("tankScoop", "box", accent, [0, 0.78, 0.4], [0.5, 0.16, 0.14]),
                _part("headlight2", "sphere", "bikeLight", [0.07, 0.9, h - 0.02], [0.1, 0.12, 0.08]),
                _part("tail", "box", paint, [0, 0.94, -0.6], [0.18, 0.08, 0.4], [16, 0, 0]),
                _part("frame", "box", accent, [0, 0.66, -0.05], [0.36, 0.08, 0.7], [8, 0, 0])]
    elif style in ("sport", "superbike"):
        out += [_part("fairing", "box", paint, [0, 0.76, h - 0.2], [0.5, 0.46, 0.4], [-28, 0, 0]),
                _part("belly", "box", paint, [0, 0.42, 0.2], [0.42, 0.2, 0.7]),
                _part("screen", "box", "bikeGlass", [0, 1.02, h - 0.26], [0.34, 0.16, 0.03], [-50, 0, 0]),
                _part("headlight", "box", "bikeLight", [0, 0.8, h - 0.02], [0.3, 0.08, 0.05], [-28, 0, 0]),
                _part("tank", "box", paint, [0, 0.9, 0.12], [0.4, 0.24, 0.4]),
                _part("tail", "box", paint, [0, 0.96, -0.58], [0.24, 0.16, 0.42], [18, 0, 0]),
                _part("stripe", "box", accent, [0, 0.8, -0.05], [0.52, 0.05, 1.1])]
        if style == "superbike":
            out += [_part("wingLeft", "box", accent, [-0.28, 0.78, h - 0.18], [0.1, 0.04, 0.2]),
                    _part("wingRight", "box", accent, [0.28, 0.78, h - 0.18], [0.1, 0.04, 0.2]),
                    _part("swingarm", "box", accent, [0.12, 0.36, -0.38], [0.05, 0.08, 0.7])]
    return out
