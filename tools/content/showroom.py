#!/usr/bin/env python3
"""Generates the 3D displays of the two garage scenes; their panels and buttons are written by
hand in the same files and left as they are.

content/scenes/CharacterSelection.json, the showroom: the nine bikes of the game as they ride in
it (bikes.py), each with its rider holding the bars (IKHandling) and its wheels turning, on a
turntable that circles its stand (RotateAround); a name plate with the bike's number in front of
each bike stays upright and facing the room as the turntable turns (ClampRotation); the camera
orbits the stand when the player drags the view with either mouse button (OrbitCam), with a spin that
dies away and its pitch between just above the floor and well above the bike.

content/scenes/VehicleSelection.json: the two cars on display turn their wheels slowly
(WheelRotator on each wheel, with a hub and spokes that show it).

The generator replaces the display objects by name ("Main Camera", "floor", "stand",
"turntable", "character1".."character9"; the cars' wheels) and keeps every other object in place.

Usage: python3 tools/content/showroom.py [--check]   (--check: fail if a file is stale)
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

import bikes  # noqa: E402
from scenejson import obj as _obj, r3 as _r3  # noqa: E402

BIKES = 9
# The stand's centre: the orbit camera circles a point above it, the turntable turns about it.
STAND = (0.0, 0.05, 0.4)
ORBIT_HEIGHT = 0.75    # metres above the floor that the camera looks at
TURNTABLE_OFFSET = 1.0  # the turntable object sits this far in front of the centre, facing it
DISPLAY_SPIN = 24      # revolutions per minute of the wheels on display


def _mesh(name, shape, material, position, scale, rotation=None):
    return _obj(name, [{"type": "MeshRenderer", "mesh": shape, "materials": [material]}], position=position,
                scale=scale, rotation=rotation)


# Seven-segment digits: segments a (top) b c (right, top to bottom) d (bottom) e f (left, bottom
# to top) g (middle).
DIGITS = {1: "bc", 2: "abdeg", 3: "abcdg", 4: "bcfg", 5: "acdfg", 6: "acdefg", 7: "abc", 8: "abcdefg",
          9: "abcdfg"}
SEGMENTS = {"a": (0, 0.1, True), "b": (0.05, 0.05, False), "c": (0.05, -0.05, False), "d": (0, -0.1, True),
            "e": (-0.05, -0.05, False), "f": (-0.05, 0.05, False), "g": (0, 0, True)}


def name_plate(k):
    """A plate on a post at the turntable's front edge with the bike's number, facing the room.
    ClampRotation holds it at the world's orientation whatever the turntable does."""
    segs = []
    for s in DIGITS[k]:
        x, y, across = SEGMENTS[s]
        # The plate faces -z, towards the camera's starting place, which looks along +z with +x
        # on its right: the digit is laid out as read from there.
        segs.append(_mesh("segment_" + s, "box", "bikeLight", [x, 0.05 + y, -0.035],
                          [0.1, 0.02, 0.01] if across else [0.02, 0.1, 0.01]))
    return _obj("namePlate", [{"type": "ClampRotation", "x": 0, "y": 0, "z": 0, "w": 1, "isLocal": False}], [
        _mesh("post", "cylinder", "bikeChrome", [0, -0.2, 0], [0.04, 0.4, 0.04]),
        _mesh("plate", "box", "bikePaint%d" % k, [0, 0.05, 0], [0.42, 0.3, 0.06]),
        _mesh("band", "box", "bikeAccent%d" % k, [0, -0.13, -0.005], [0.42, 0.05, 0.06]),
        *segs,
    ], position=[0, 0.4, -1.3])


def character(k):
    cid = "character%d" % k
    body = [_mesh("torso", "box", "riderJacket%d" % k, [0, 0.3, 0], [0.4, 0.6, 0.28]),
            _mesh("helmet", "sphere", "riderHelmet%d" % k, [0, 0.78, 0.06], [0.32, 0.32, 0.34]),
            _mesh("visor", "box", "menuVisor", [0, 0.8, 0.22], [0.22, 0.09, 0.04])]
    rider = bikes.rider_rig(bikes.style(k), cid, body, [], sleeve="riderJacket%d" % k)
    # The bike stands three-quarters on to the room at the start; the plate stays at the front.
    display = _obj("display", children=bikes.parts(k, cid, DISPLAY_SPIN) + [rider], rotation=[0, 120, 0])
    return _obj(cid, children=[display, name_plate(k)], id=cid, active=(k == 1),
                position=[0, 0.05, TURNTABLE_OFFSET])


def character_display():
    cx, cy, cz = STAND
    target = [cx, ORBIT_HEIGHT, cz]
    distance, pitch = 6.0, 9.0
    import math
    cam_pos = [cx, ORBIT_HEIGHT + distance * math.sin(math.radians(pitch)),
               cz - distance * math.cos(math.radians(pitch))]
    camera = _obj("Main Camera", [
        {"type": "CameraView", "fieldOfView": 50},
        # Each frame's drag adds to the spin, which then coasts for about 1 / (frame time x
        # smoothTime) frames: at 60 frames a second a drag across a third of the window turns
        # the view about half way round.
        {"type": "OrbitCam", "target": "#orbitTarget", "distance": distance, "xSpeed": 15, "ySpeed": 8,
         "yMinLimit": -4, "yMaxLimit": 55, "smoothTime": 3},
    ], position=cam_pos, rotation=[pitch, 0, 0])
    stand = _obj("stand", [], [_obj("orbitTarget", id="orbitTarget", position=[0, ORBIT_HEIGHT - cy, 0])],
                 id="stand", position=[cx, cy, cz])
    turntable = _obj("turntable", [{"type": "RotateAround", "target": "#stand", "speedMod": 1.0}], [
        _mesh("disc", "cylinder", "menuPlatform", [0, 0, TURNTABLE_OFFSET], [3.0, 0.1, 3.0]),
        _mesh("rim", "cylinder", "menuLine", [0, -0.01, TURNTABLE_OFFSET], [3.08, 0.08, 3.08]),
        *[character(k) for k in range(1, BIKES + 1)],
    ], position=[cx, cy, cz - TURNTABLE_OFFSET])
    floor = _mesh("floor", "box", "menuFloor", [0, -0.05, 0], [40, 0.1, 40])
    return [camera, floor, stand, turntable]


def _spinning_wheel(w):
    """A display car's wheel mesh made into a turning wheel with a hub and spokes."""
    width, dia = w["scale"][0], w["scale"][1]
    spokes = [_mesh("spoke%d" % k, "box", "menuChrome", [0, 0, 0], [width + 0.02, dia * 0.62, 0.05],
                    [60 * k, 0, 0]) for k in range(3)]
    return _obj(w["name"], [{"type": "WheelRotator", "rotationSpeed": DISPLAY_SPIN}], [
        _mesh("tyre", "wheel", w["components"][0]["materials"][0], [0, 0, 0], w["scale"]),
        _mesh("hub", "wheel", "menuChrome", [0, 0, 0], [width + 0.01, dia * 0.5, dia * 0.5]),
    ] + spokes, position=w["position"])


def update_character_selection(scene):
    replaced = {"Main Camera", "floor", "stand", "turntable"} | {"character%d" % k for k in range(1, BIKES + 1)}
    rest = [o for o in scene["objects"] if o.get("name") not in replaced]
    # The display comes first, where it was: before the environment and the canvas.
    display = character_display()
    scene["objects"] = display[:1] + [o for o in rest if o.get("name") == "Environment"] + display[1:] + \
        [o for o in rest if o.get("name") != "Environment"]
    return scene


def update_vehicle_selection(scene):
    for car in scene["objects"]:
        if car.get("name") not in ("largeCar", "smallCar"):
            continue
        car["children"] = [_spinning_wheel(c) if c["name"].startswith("wheel") and c.get("scale") else c
                           for c in car["children"]]
    return scene


def _write(name, update, check):
    path = os.path.join(ROOT, "content", "scenes", name + ".json")
    with open(path) as f:
        old = f.read()
    text_ = json.dumps(update(json.loads(old)), indent=1) + "\n"
    if check:
        if old != text_:
            sys.exit("%s.json is stale: run tools/content/showroom.py" % name)
        return
    with open(path, "w") as f:
        f.write(text_)


def main():
    check = "--check" in sys.argv
    _write("CharacterSelection", update_character_selection, check)
    _write("VehicleSelection", update_vehicle_selection, check)


if __name__ == "__main__":
    main()
