"""Cut-scene content of the eight story levels (shots, cast, holder) for the GamePlay scene.

Contract with gameplay.py:
    build(level, race_start_id) -> {"objects": [object dicts placed under the level root],
                                     "holder": id of the object carrying the CutScenes component}
or None for a level without a story. `race_start_id` is the id of the (inactive) object that
holds the level's countdown and timer: the hand-over step activates it, so the holder's
`scenes` array must contain "#" + race_start_id at the hand-over index (level 1: 5, level 2: 1,
level 3: 4, levels 4, 5, 9, 13, 17: 7).

What the level scripts do with the scene objects (scenes[k] of the holder):
    level 1        0-3 shots switched in turn; 4 the story set (deactivated by the hand-over);
                   5 the race start. Animator booleans "1" (the old bike) and "2" (the rival).
    level 2        0 the story set with its one camera; 1 the race start.
    level 3        0 the speaker camera (SmoothFollowCSharp, on from the start); 1 the player's
                   side, 2 the rival's side (what the camera is aimed at); 3 the story set;
                   4 the race start.
    4, 5, 9, 13, 17
                   0, 1 (and 2 in level 4) shots: the last one holds the speaker camera,
                   3 (SmoothFollowCSharp); 4 the boss's side, 5 the player's side; 6 the story
                   set; 7 the race start. Level 4's animator boolean "one" (the gang rolls in).
A side is an empty at the speaker's head turned away from the other speaker: the speaker camera
stands `distance` behind it along its heading, so it looks the speaker in the face.

Materials used here are declared in content/materials.json (keys starting with "story").
"""

import json
import math
import os

STORY_LEVELS = (1, 2, 3, 4, 5, 9, 13, 17)

LEVELS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "levels")

# Where the story set stands when the level's track cannot be read: beside the start.
FALLBACK_SET_POSITION = [-40.0, 0.0, -40.0]

# Speaker camera framing: close behind the side's empty, a little above the head.
SPEAKER_DISTANCE = 4.0
SPEAKER_HEIGHT = 0.4

BOSS_OF_LEVEL = {4: 1, 5: 2, 9: 3, 13: 4, 17: 5}

MATERIALS = {
    "storyHero": {"color": [0.15, 0.2, 0.45, 1]},
    "storyFriend": {"color": [0.3, 0.55, 0.25, 1]},
    "storyRival": {"color": [0.75, 0.2, 0.15, 1]},
    "storyBoss1": {"color": [0.55, 0.1, 0.1, 1]},
    "storyBoss2": {"color": [0.45, 0.3, 0.1, 1]},
    "storyBoss3": {"color": [0.2, 0.2, 0.5, 1]},
    "storyBoss4": {"color": [0.4, 0.1, 0.45, 1]},
    "storyBoss5": {"color": [0.08, 0.08, 0.08, 1]},
    "storySkin": {"color": [0.85, 0.66, 0.52, 1]},
    "storyTrousers": {"color": [0.16, 0.17, 0.2, 1]},
    "storyTyre": {"color": [0.07, 0.07, 0.08, 1]},
    "storyOldBike": {"color": [0.5, 0.35, 0.2, 1]},
    "storyGangBike": {"color": [0.25, 0.25, 0.28, 1]},
    "storyConcrete": {"color": [0.55, 0.55, 0.52, 1]},
    "storyBars": {"color": [0.35, 0.37, 0.4, 1]},
    "storyGarage": {"color": [0.42, 0.36, 0.3, 1]},
    "storyEyes": {"color": [0.05, 0.05, 0.07, 1]},
}


def _mesh(name, mesh, material, position, scale, rotation=None):
    o = {"name": name, "position": position, "scale": scale,
         "components": [{"type": "MeshRenderer", "mesh": mesh, "materials": [material]}]}
    if rotation:
        o["rotation"] = rotation
    return o


def _look_rotation(frm, to):
    """Euler degrees (pitch, yaw, 0) turning +Z at `frm` towards `to` (positive pitch looks down)."""
    dx, dy, dz = (to[i] - frm[i] for i in range(3))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return [round(pitch, 3), round(yaw, 3), 0.0]


def _camera(name, oid, position, look_at, active, fov=50.0, extra=None):
    o = {"name": name, "id": oid, "active": active, "position": position,
         "rotation": _look_rotation(position, look_at),
         "components": [{"type": "CameraView", "fieldOfView": fov}]}
    if extra:
        o["components"].append(extra)
    return o


def _figure(name, material, position, yaw, side_id=None, look_at=None):
    """A standing person from primitives, facing +Z turned by `yaw`; with `side_id`, the empty
    the speaker camera aims at (head height, turned to face away from the person's front).
    The head (id name + "Head", a pivot at its centre with a face on its front) turns towards
    the head whose id is `look_at` (MyLookAt): a listener looks at whoever speaks."""
    children = [
        _mesh(name + "Legs", "box", "storyTrousers", [0, 0.45, 0], [0.4, 0.9, 0.25]),
        _mesh(name + "Body", "box", material, [0, 1.22, 0], [0.5, 0.66, 0.3]),
        _mesh(name + "ArmL", "box", material, [-0.33, 1.2, 0], [0.14, 0.6, 0.16]),
        _mesh(name + "ArmR", "box", material, [0.33, 1.2, 0], [0.14, 0.6, 0.16]),
    ]
    head = [
        _mesh(name + "Skull", "sphere", "storySkin", [0, 0, 0], [0.3, 0.32, 0.3]),
        _mesh(name + "Eyes", "box", "storyEyes", [0, 0.03, 0.13], [0.2, 0.05, 0.06]),
        _mesh(name + "Nose", "box", "storySkin", [0, -0.04, 0.15], [0.05, 0.08, 0.06]),
    ]
    if material == "storyHero":
        # The hero is the player's rider: jacket and helmet in the chosen rider's colours (LoadPlayer).
        def wear(part, looks):
            part["components"].append({"type": "LoadPlayer", "isMaterial": True, "MaterialLayerNumber": 0,
                                       "materialToRender": looks})
        jackets = ["riderJacket%d" % r for r in range(1, 10)]
        for part in children[1:4]:
            wear(part, jackets)
        helmet = _mesh(name + "Helmet", "sphere", "storyHero", [0, 0.06, -0.02], [0.34, 0.3, 0.34])
        wear(helmet, ["riderHelmet%d" % r for r in range(1, 10)])
        head.append(helmet)
    pivot = {"name": name + "Head", "id": name + "Head", "position": [0, 1.72, 0], "children": head}
    if look_at:
        pivot["components"] = [{"type": "MyLookAt", "target": "#" + look_at + "Head"}]
    children.append(pivot)
    if side_id:
        children.append({"name": name + "View", "id": side_id, "position": [0, 1.6, 0], "rotation": [0, 180, 0]})
    return {"name": name, "position": position, "rotation": [0, yaw, 0], "children": children}


def _arrival(p, route, speed, material):
    """A gang member riding in to park beside the others (MyWayPoint, forward: it stops at the
    route's end), with the empty at its head that a shot's camera keeps in view (CameraTarget)."""
    rider = [
        _mesh(p + "ArrivalBody", "box", material, [0, 1.3, -0.15], [0.46, 0.6, 0.3], [15, 0, 0]),
        _mesh(p + "ArrivalLegs", "box", "storyTrousers", [0, 0.85, 0.05], [0.42, 0.22, 0.6]),
        _mesh(p + "ArrivalHead", "sphere", "storyBars", [0, 1.78, -0.05], [0.32, 0.32, 0.34]),
        {"name": p + "ArrivalView", "id": p + "ArrivalView", "position": [0, 1.6, 0]},
    ]
    bike = _bike(p + "ArrivalBike", "storyGangBike", [0, 0, 0], 0)
    dx, dz = route[1][0] - route[0][0], route[1][2] - route[0][2]
    mover = {"name": p + "Arrival", "id": p + "Arrival", "position": route[0],
             "rotation": [0, round(math.degrees(math.atan2(dx, dz)), 3), 0],
             "components": [{"type": "MyWayPoint", "path": "#" + p + "ArrivalRoute", "gpm": "#gpm",
                             "speed": speed, "minDistance": 0.05}],
             "children": [bike] + rider}
    path = {"name": p + "ArrivalRoute", "id": p + "ArrivalRoute",
            "children": [{"name": "wp%d" % i, "position": pt} for i, pt in enumerate(route)]}
    return [mover, path]


def _bike(name, material, position, yaw):
    wheel = [0, 0, 90]
    return {"name": name, "position": position, "rotation": [0, yaw, 0], "children": [
        _mesh(name + "Frame", "box", material, [0, 0.62, 0], [0.3, 0.4, 1.3]),
        _mesh(name + "Tank", "box", material, [0, 0.88, 0.15], [0.34, 0.22, 0.5]),
        _mesh(name + "Seat", "box", "storyTrousers", [0, 0.86, -0.35], [0.28, 0.1, 0.5]),
        _mesh(name + "Front", "cylinder", "storyTyre", [0, 0.34, 0.7], [0.68, 0.14, 0.68], wheel),
        _mesh(name + "Rear", "cylinder", "storyTyre", [0, 0.34, -0.7], [0.68, 0.14, 0.68], wheel),
    ]}


def _set_position(level):
    """Middle of the track's bounding box: inside the closed circuits, far from the road and
    from the scenery along it."""
    try:
        with open(os.path.join(LEVELS_DIR, "level%02d.json" % level)) as f:
            track = json.load(f)
    except (OSError, ValueError):
        return FALLBACK_SET_POSITION
    pts = track.get("centerline") or []
    if not track.get("closed") or len(pts) < 3:
        return FALLBACK_SET_POSITION
    xs, zs = [p[0] for p in pts], [p[1] for p in pts]
    return [round((min(xs) + max(xs)) / 2, 3), 0.0, round((min(zs) + max(zs)) / 2, 3)]


def _holder(level, scenes, children, race_start_id):
    holder_id = "story%d" % level
    refs = ["#" + (race_start_id if s == "RACE" else s) for s in scenes]
    return {"objects": [{"name": "cutScene%d" % level, "id": holder_id, "position": _set_position(level),
                         "components": [{"type": "CutScenes", "scenes": refs},
                                        {"type": "Animator"}],
                         "children": children}],
            "holder": holder_id}


def _level1(race_start_id):
    p = "story1"
    cast = [
        _mesh("prisonWall", "box", "storyConcrete", [0, 2, 6], [10, 4, 0.6]),
        _mesh("prisonGate", "box", "storyBars", [0, 1.5, 5.6], [2.4, 3, 0.2]),
        _figure("story1Player", "storyHero", [0, 0, 3], 180, look_at="story1Friend"),
        _figure("story1Friend", "storyFriend", [1.2, 0, 0.5], 0, look_at="story1Player"),
        _mesh("friendGarage", "box", "storyGarage", [6, 1.6, -2], [4, 3.2, 4]),
        _bike("oldBike", "storyOldBike", [6, 0, -5], 90),
        _figure("story1Rival", "storyRival", [-6, 0, -6], 60, look_at="story1Player"),
        _bike("rivalBike", "storyGangBike", [-7, 0, -4.5], 0),
    ]
    shots = [
        _camera("story1Shot0", p + "Shot0", [0, 1.8, -3], [0, 1.6, 5.6], True),
        _camera("story1Shot1", p + "Shot1", [3.5, 1.7, -1.5], [0.6, 1.5, 1.8], False),
        _camera("story1Shot2", p + "Shot2", [2.5, 1.9, -6], [6, 0.8, -5], False),
        _camera("story1Shot3", p + "Shot3", [-2.5, 1.8, -9], [-6, 1.2, -5.5], False),
    ]
    story_set = {"name": "story1Set", "id": p + "Set", "children": shots + cast}
    scenes = [p + "Shot0", p + "Shot1", p + "Shot2", p + "Shot3", p + "Set", "RACE"]
    return _holder(1, scenes, [story_set], race_start_id)


def _level2(race_start_id):
    p = "story2"
    cast = [
        _figure("story2Player", "storyHero", [0, 0, -1.5], -30, look_at="story2Enemy"),
        _bike("story2PlayerBike", "storyOldBike", [-1.2, 0, -2], 0),
        _figure("story2Enemy", "storyRival", [0, 0, 1.5], 150, look_at="story2Player"),
        _bike("story2EnemyBike", "storyGangBike", [1.2, 0, 2], 180),
    ]
    cam = _camera("story2Shot", p + "Shot", [4.5, 1.8, 0], [0, 1.4, 0], True)
    story_set = {"name": "story2Set", "id": p + "Set", "children": [cam] + cast}
    return _holder(2, [p + "Set", "RACE"], [story_set], race_start_id)


def _level3(race_start_id):
    p = "story3"
    follow = {"type": "SmoothFollowCSharp", "distance": SPEAKER_DISTANCE, "height": SPEAKER_HEIGHT}
    cam = _camera("story3SpeakerCam", p + "Cam", [5, 2, 0], [0, 1.5, 0], True, extra=follow)
    cast = [
        _figure("story3Player", "storyHero", [0, 0, -2], 0, side_id=p + "PlayerSide", look_at="story3Enemy"),
        _figure("story3Enemy", "storyRival", [0, 0, 2], 180, side_id=p + "RivalSide", look_at="story3Player"),
        _bike("story3EnemyBike", "storyGangBike", [1.4, 0, 2.4], 180),
    ]
    story_set = {"name": "story3Set", "id": p + "Set", "children": [cam] + cast}
    scenes = [p + "Cam", p + "PlayerSide", p + "RivalSide", p + "Set", "RACE"]
    return _holder(3, scenes, [story_set], race_start_id)


def _boss_level(level, race_start_id):
    p = "story%d" % level
    boss = BOSS_OF_LEVEL[level]
    follow = {"type": "SmoothFollowCSharp", "distance": SPEAKER_DISTANCE, "height": SPEAKER_HEIGHT}
    speaker = _camera(p + "SpeakerCam", p + "Cam", [4, 2, 0], [0, 1.5, 0], True, extra=follow)
    # The gang stand turned to each other and turn their heads to the newcomer.
    gang = [_figure(p + "Gang%d" % i, "storyRival", [x, 0, 5.5], yaw, look_at=p + "Player")
            for i, (x, yaw) in enumerate(((-2.2, 215), (2.2, 145)))]
    gang += [_bike(p + "GangBike%d" % i, "storyGangBike", [x, 0, 6.5], 180) for i, x in enumerate((-3.2, 3.2))]
    cast = [
        _figure(p + "Boss", "storyBoss%d" % boss, [0, 0, 2.5], 180, side_id=p + "BossSide", look_at=p + "Player"),
        _bike(p + "BossBike", "storyBoss%d" % boss, [1.5, 0, 3.2], 180),
        _figure(p + "Player", "storyHero", [0, 0, -2.5], 0, side_id=p + "PlayerSide", look_at=p + "Boss"),
        _bike(p + "PlayerBike", "storyOldBike", [-1.5, 0, -3.2], 0),
    ] + gang
    # One more of the gang rides in while the opening shot runs, its camera keeping him in view:
    # in level 4 through the second shot (6 s to 11 s), elsewhere through the first (to 6 s).
    # Its route stays within the room the set keeps clear of scenery.
    keep = {"type": "CameraTarget", "m_TargetOffset": "#" + p + "ArrivalView"}
    if level == 4:
        cast += _arrival(p, [[-18, 0, -6], [-18, 0, 16], [-5.5, 0, 8.5]], 3.5, "storyRival")
    else:
        cast += _arrival(p, [[-17, 0, 17], [-5.5, 0, 8.5]], 3.0, "storyRival")
    if level == 4:
        shots = [
            _camera(p + "Shot0", p + "Shot0", [-9, 3, -9], [0, 1, 0], True, fov=55),
            _camera(p + "Shot1", p + "Shot1", [6, 1.5, 10], [0, 1, 5], False, extra=keep),
            {"name": p + "Dialogue", "id": p + "Shot2", "active": False, "children": [speaker]},
        ]
        scenes = [p + "Shot0", p + "Shot1", p + "Shot2"]
    else:
        shots = [
            _camera(p + "Shot0", p + "Shot0", [-8, 2.5, -8], [0, 1.2, 0], True, fov=55, extra=keep),
            {"name": p + "Dialogue", "id": p + "Shot1", "active": False, "children": [speaker]},
        ]
        # Scene object 2 is never switched in these levels: the dialogue shot fills the slot.
        scenes = [p + "Shot0", p + "Shot1", p + "Shot1"]
    story_set = {"name": p + "Set", "id": p + "Set", "children": shots + cast}
    scenes += [p + "Cam", p + "BossSide", p + "PlayerSide", p + "Set", "RACE"]
    return _holder(level, scenes, [story_set], race_start_id)


def build(level, race_start_id):
    if level == 1:
        return _level1(race_start_id)
    if level == 2:
        return _level2(race_start_id)
    if level == 3:
        return _level3(race_start_id)
    if level in BOSS_OF_LEVEL:
        return _boss_level(level, race_start_id)
    return None


def ensure_materials(path):
    """Adds this module's materials to the shared materials file, keeping every other entry."""
    data = {}
    if os.path.exists(path):
        with open(path) as f:
            data = json.load(f)
    missing = {k: v for k, v in MATERIALS.items() if k not in data}
    if not missing:
        return
    data.update(missing)
    lines = ['  %s: %s' % (json.dumps(k), json.dumps(v)) for k, v in data.items()]
    with open(path, "w") as f:
        f.write("{\n" + ",\n".join(lines) + "\n}\n")


if __name__ == "__main__":
    ensure_materials(os.path.join(os.path.dirname(__file__), "..", "..", "content", "materials.json"))
