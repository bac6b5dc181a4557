#!/usr/bin/env python3
"""Generates content/scenes/GamePlay.json from the compact level data in content/levels/.

The scene holds the gameplay manager, the level loader, the panels and heads-up texts, the
dialogue box, both fade overlays, the player bikes of riders 1-9 and the 20 level roots
(inactive). Each race root holds its ground, start marker, lap and mid triggers, racing line,
rivals with their overtake-trigger pairs (instances of content/prefabs/rivalK.json, also written
here: rival K's bike and rider are the same in every race), weather object, countdown and timer; each ride root
its ground, start marker and timer. Every root also holds its moving props and its title card;
races the chase lights of their start gantry. Story content comes from story.py, ride content
from rides.py, the moving props from props.py; whatever they return is placed under the level root.

Level data, content/levels/levelNN.json: "level"; "theme" (downtown, docks, highway, snow hills,
desert, night); "width" of the road (m); "kind" "race" or "ride"; "closed" (races loop);
"centerline" [[x, z], ...] in metres, the first point on the start line and the road running
towards the second; "rivals" [{"skill": 0..1, "topSpeed": m/s}, ...] (races: 3 to 7).

Usage: python3 tools/content/gameplay.py [--check]   (--check: fail if the file is stale)
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

import bikes  # noqa: E402
import props  # noqa: E402
import rides  # noqa: E402
import story  # noqa: E402
from scenejson import obj, r3  # noqa: E402

LEVELS = 20
RIDERS = 9
STORY_LEVELS = {1, 2, 3, 4, 5, 9, 13, 17}
# The player starts fourth in every race: three rivals ahead on the grid, the rest behind.
RIVALS_AHEAD = 3
MAX_RIVALS = 7  # the most any race has (content/levels: 3 to 7)
START_PLACE = RIVALS_AHEAD + 1

THEMES = {
    "downtown": {"ground": [0.32, 0.33, 0.35], "side": [0.45, 0.42, 0.5]},
    "docks": {"ground": [0.3, 0.34, 0.38], "side": [0.55, 0.4, 0.3]},
    "highway": {"ground": [0.36, 0.42, 0.3], "side": [0.6, 0.6, 0.62]},
    "snow hills": {"ground": [0.88, 0.9, 0.94], "side": [0.7, 0.75, 0.82]},
    "desert": {"ground": [0.8, 0.68, 0.45], "side": [0.7, 0.5, 0.35]},
    "night": {"ground": [0.12, 0.13, 0.18], "side": [0.25, 0.22, 0.35]},
}
RIDER_PAINT = [
    [0.85, 0.12, 0.1], [0.1, 0.35, 0.85], [0.1, 0.65, 0.25], [0.95, 0.75, 0.1], [0.55, 0.15, 0.7],
    [0.95, 0.45, 0.05], [0.15, 0.15, 0.17], [0.9, 0.9, 0.92], [0.1, 0.7, 0.75],
]
RIVAL_PAINT = [[0.6, 0.1, 0.1], [0.2, 0.2, 0.6], [0.5, 0.5, 0.1], [0.1, 0.45, 0.3], [0.45, 0.2, 0.45],
               [0.6, 0.35, 0.1], [0.3, 0.3, 0.3]]


# Helpers ------------------------------------------------------------------------------------

def comp(type_, **fields):
    d = {"type": type_}
    d.update(fields)
    return d


def ref(id_):
    return "#" + id_


def bind(op, arg=None, target="gpm", component="GamePlayManager"):
    b = {"target": ref(target), "component": component, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def rect(anchor=(0.5, 0.5), size=(100, 30), offset=(0, 0), pivot=None, stretch=False):
    d = comp("RectLayout", anchor=list(anchor), size=list(size), offset=list(offset))
    d["pivot"] = list(pivot if pivot is not None else anchor)
    if stretch:
        d["stretch"] = True
    return d


def text(name, s, anchor=(0.5, 0.5), size=(400, 40), offset=(0, 0), font=28, color=(1, 1, 1, 1), id_=None,
         active=None, align="center", bold=False):
    t = comp("Text", text=s, fontSize=font, color=list(color), align=align)
    if bold:
        t["bold"] = True
    return obj(name, [rect(anchor, size, offset), t], id=id_, active=active)


def button(name, label, bindings, anchor=(0.5, 0.5), size=(220, 56), offset=(0, 0), color=(0.95, 0.6, 0.1, 1),
           **keys):
    """`keys`: the Button's keyboard fields (backKey, backKeyPadB, autoFocus)."""
    return obj(name, [rect(anchor, size, offset), comp("UIImage", color=list(color)),
                      comp("Button", onClick=bindings, **keys)],
               [text(name + "Label", label, size=size, font=24, color=(0.08, 0.08, 0.1, 1), bold=True)])


def panel(name, title, children, active=False, color=(0.05, 0.06, 0.09, 0.85), id_=None, size=(640, 460)):
    box = obj(name + "Box", [rect(size=size), comp("UIImage", color=[0.12, 0.13, 0.18, 0.95])],
              [text(name + "Title", title, anchor=(0.5, 0.0), size=(600, 60), offset=(0, 20), font=36,
                    bold=True)] + children)
    return obj(name, [rect(stretch=True), comp("UIImage", color=list(color))], [box], id=id_ or name,
               active=active)


def sound(name, clip, id_=None, loop=False, play_on_awake=False, volume=1.0):
    src = comp("AudioSource", clip=clip)
    if loop:
        src["loop"] = True
    if play_on_awake:
        src["playOnAwake"] = True
    if volume != 1.0:
        src["volume"] = volume
    return obj(name, [src], id=id_ or name)


def mesh(name, shape, material, position=(0, 0, 0), scale=(1, 1, 1), rotation=None):
    return obj(name, [comp("MeshRenderer", mesh=shape, materials=[material])], position=position,
               scale=scale, rotation=rotation)


def heading_deg(a, b):
    """Yaw (degrees about +Y) that turns +Z towards b seen from a."""
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))


def along(points, closed, distance):
    """The point and heading at an arc length along the centre line."""
    segs = list(zip(points, points[1:] + ([points[0]] if closed else [])))
    left = distance
    for a, b in segs:
        d = math.dist(a, b)
        if left <= d:
            t = left / d if d else 0
            return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), heading_deg(a, b)
        left -= d
    a, b = segs[-1]
    return b, heading_deg(a, b)


def path_length(points, closed):
    segs = list(zip(points, points[1:] + ([points[0]] if closed else [])))
    return sum(math.dist(a, b) for a, b in segs)


def behind(point, yaw, back, lateral):
    """A spot `back` metres behind `point` (against heading `yaw`), `lateral` to its right."""
    y = math.radians(yaw)
    fwd = (math.sin(y), math.cos(y))
    right = (math.cos(y), -math.sin(y))
    return (point[0] - fwd[0] * back + right[0] * lateral, point[1] - fwd[1] * back + right[1] * lateral)


# Scene-wide objects -------------------------------------------------------------------------

def materials():
    m = {"gpRoad": {"color": [0.2, 0.2, 0.22, 1]}, "gpLine": {"color": [0.95, 0.95, 0.95, 1]},
         "gpTyre": {"color": [0.08, 0.08, 0.09, 1]}, "gpRider": {"color": [0.15, 0.15, 0.2, 1]},
         "gpHelmet": {"color": [0.95, 0.95, 0.95, 1]}}
    for name, t in THEMES.items():
        key = name.replace(" ", "")
        m["gpGround_" + key] = {"color": t["ground"] + [1]}
        m["gpSide_" + key] = {"color": t["side"] + [1]}
    for i, c in enumerate(RIDER_PAINT):
        m["gpPaint%d" % (i + 1)] = {"color": c + [1]}
    for i, c in enumerate(RIVAL_PAINT):
        m["gpRival%d" % (i + 1)] = {"color": c + [1]}
    m.update(props.MATERIALS)
    m.update(LEVEL_LOOK_MATERIALS)
    return m


def manager(level_ids):
    gpm = comp("GamePlayManager",
               player=None, mainCam=ref("mainCam"), mainCanvas=ref("mainCanvas"), fadeImg=ref("fadeImg"),
               pausePanel=ref("pausePanel"), levelFailPanel=ref("levelFailPanel"),
               levelCompletePanel=ref("levelCompletePanel"), confirmPanel=ref("confirmPanel"),
               rateUsPanel=ref("rateUsPanel"), unlockPanel=ref("unlockPanel"), tutorialPanel=ref("tutorialPanel"),
               loadingPanel=ref("loadingPanel"), minimap=[ref("minimap")], lm=ref("lm"),
               dialogScript=ref("dialogScript"), rewardText=ref("rewardText"), countDownTxt=ref("countDownTxt"),
               nextBtn=ref("nextBtn"), fadingImg=ref("fadingImg"), BtnSound=ref("BtnSound"),
               crashSound=ref("crashSound"), PositionInt=START_PLACE, positionText=ref("positionText"),
               positionText2=ref("positionText2"), lapText=ref("lapText"), objTxt=ref("objTxt"),
               Dialog=ref("Dialog"), lapLabel=ref("lapLabel"), speedText=ref("speedText"),
               failReasonText=ref("failReasonText"), raceTimeText=ref("raceTimeText"),
               bestTimeText=ref("bestTimeText"), newBestBadge=ref("newBestBadge"),
               skipStoryButton=ref("skipStoryButton"))
    lm = comp("LevelManager", testMode=False, gpm=ref("gpm"),
              levels=[ref(i["root"]) for i in level_ids],
              startingPoints=[ref(i["start"]) for i in level_ids],
              playerBikes=[ref("bike%d" % r) for r in range(1, RIDERS + 1)],
              Enemies=[ref(i["enemies"]) for i in level_ids],
              Traffic=[ref(i["traffic"]) for i in level_ids],
              weather=[ref(i["weather"]) for i in level_ids],
              CutSceneScripts=[ref(i["holder"]) for i in level_ids], level=1, character=1)
    return [
        obj("GamePlayManager", [gpm], [sound("BtnSound", "click"), sound("crashSound", "crash")], id="gpm"),
        obj("LevelManager", [lm], id="lm"),
    ]


def cameras():
    return [
        obj("mainCam", [comp("CameraView", fieldOfView=60, farClip=900),
                        comp("BikeFollowCamera", target=None, riderReference=None)],
            id="mainCam", position=[0, 3, -7]),
        # Not a camera: a map of the road drawn once per level, with the riders' markers.
        obj("minimap", [comp("MiniMap", viewport=MINIMAP_VIEWPORT)], id="minimap"),
    ]


# The heads-up display, laid out so that nothing overlaps (checked by a test at every window
# shape; the frame is letterboxed, so the reference layout is what every window shows):
#   top-left: place ("4TH", races only) and the lap or checkpoint counter with its label;
#   top-centre: the level's timer (its own canvas), the start lights under it;
#   top-right: the pause button;   bottom-left: speed;   bottom-right: the minimap's view.
MINIMAP_VIEWPORT = [0.785, 0.70, 0.195, 0.27]


HUD_PLATE = [0.03, 0.04, 0.07, 0.45]  # a dim backing, so the display's texts read over bright scenery


def hud():
    plate = HUD_PLATE
    place = text("Dialog", "%dTH" % START_PLACE, anchor=(0.0, 0.0), size=(150, 60), offset=(16, 12), font=48,
                 id_="Dialog", bold=True)
    place["components"].insert(1, comp("UIImage", color=plate))  # hidden with the place in rides
    # No keyboard focus of its own (the arrows steer); Esc pauses, the pad's B brakes.
    return obj("mainCanvas", [comp("Canvas", sortOrder=0, autoFocus=False)], [
        place,
        obj("lapPlate", [rect(anchor=(0.0, 0.0), size=(290, 44), offset=(16, 80)), comp("UIImage", color=plate)], [
            text("lapLabel", "LAP", anchor=(0.0, 0.5), size=(150, 40), offset=(0, 0), font=24, id_="lapLabel",
                 align="right", color=(0.85, 0.85, 0.85, 1)),
            text("lapText", "0 / 1", anchor=(0.0, 0.5), size=(120, 40), offset=(160, 0), font=32, id_="lapText",
                 align="left", bold=True),
        ]),
        obj("speedPlate", [rect(anchor=(0.0, 1.0), size=(250, 64), offset=(16, -16)), comp("UIImage", color=plate)], [
            text("speedText", "0 km/h", anchor=(0.0, 0.5), size=(230, 56), offset=(12, 0), font=42,
                 id_="speedText", align="left", bold=True),
        ]),
        dict(button("pauseButton", "II", [bind("pauseGame")], anchor=(1.0, 0.0), size=(64, 56), offset=(-24, 16),
                    backKey=True, backKeyPadB=False), id="pauseButton"),
    ], id="mainCanvas")


def panels():
    def row(i):  # vertical slot of a button inside a panel box
        return (0, -60 + 70 * i)

    # Above the fade overlays (sortOrder 20): pause and result panels are never dimmed by a fade.
    return obj("panelsCanvas", [comp("Canvas", sortOrder=30)], [
        text("countDownTxt", "", size=(600, 160), offset=(0, -80), font=120, id_="countDownTxt", active=False,
             bold=True),
        text("objTxt", "", anchor=(0.5, 0.0), size=(900, 50), offset=(0, 90), font=34, id_="objTxt",
             active=False, color=(1, 0.9, 0.3, 1), bold=True),
        panel("pausePanel", "PAUSED", [
            button("resumeButton", "RESUME", [bind("resumeGame")], offset=row(0), backKey=True, autoFocus=True),
            button("pauseRestartButton", "RESTART", [bind("restartGameWithAd")], offset=row(1)),
            button("pauseMenuButton", "MAIN MENU", [bind("toggleConfirmPanel", True)], offset=row(2)),
            button("pauseOptionsButton", "OPTIONS", [bind("open", target="options/menu", component="OptionsMenu")],
                   offset=row(3)),
        ]),
        # Result panels: the reason or the times on top, the finish list (up to eight riders),
        # then the controls.
        panel("levelFailPanel", "LEVEL FAILED", [
            text("failReasonText", "", size=(560, 44), offset=(0, -178), font=34, id_="failReasonText",
                 color=(1, 0.8, 0.3, 1), bold=True),
            text("positionText2", "", size=(560, 200), offset=(0, -40), font=20, id_="positionText2",
                 align="left"),
            # What the skip pays for: a rewarded video watched to its end (a skipped one pays nothing).
            text("rewardText", "SKIP LEVEL: watch a video ad to its end", size=(560, 28), offset=(0, 76), font=20,
                 id_="rewardText", color=(1, 0.8, 0.3, 1)),
            button("retryButton", "RETRY", [bind("restartGame")], offset=(-150, 130)),
            button("skipButton", "SKIP LEVEL", [bind("ShowRewardedAd")], offset=(150, 130)),
            button("vehicleButton", "CHANGE BIKE", [bind("toVehicleSelection")], offset=(-150, 200)),
            button("failMenuButton", "MAIN MENU", [bind("toMainMenuWithAd")], offset=(150, 200), backKey=True),
        ], size=(640, 600)),
        panel("levelCompletePanel", "LEVEL COMPLETE", [
            text("raceTimeText", "", size=(280, 40), offset=(-130, -184), font=30, id_="raceTimeText",
                 align="left", bold=True),
            obj("newBestBadge", [rect(size=(200, 40), offset=(170, -184)), comp("UIImage", color=[0.95, 0.75, 0.1, 1])],
                [text("newBestText", "New best!", size=(200, 40), font=26, color=(0.08, 0.08, 0.1, 1), bold=True)],
                id="newBestBadge", active=False),
            text("bestTimeText", "", size=(280, 32), offset=(-130, -146), font=24, id_="bestTimeText",
                 align="left", color=(0.8, 0.85, 0.9, 1)),
            text("positionText", "", size=(560, 200), offset=(0, -18), font=20, id_="positionText",
                 align="left"),
            obj("nextBtn", [rect(size=(220, 56), offset=(0, 130)), comp("UIImage", color=[0.3, 0.8, 0.3, 1]),
                            comp("Button", onClick=[bind("gotoLevelSelection")])],
                [text("nextBtnLabel", "NEXT LEVEL", size=(220, 56), font=24, color=(0.08, 0.08, 0.1, 1),
                      bold=True)], id="nextBtn"),
            button("replayButton", "REPLAY", [bind("restartGame")], offset=(-150, 200)),
            button("completeMenuButton", "MAIN MENU", [bind("toMainMenu")], offset=(150, 200), backKey=True),
        ], size=(640, 600)),
        panel("unlockPanel", "NEW BIKE UNLOCKED!", [
            button("unlockOkButton", "GREAT", [bind("toggleUnlockPanel", False)], offset=row(1), backKey=True),
        ]),
        panel("rateUsPanel", "ENJOYING THE RIDE?", [
            button("rateButton", "RATE US", [bind("RateUs")], offset=row(0)),
            button("rateLaterButton", "LATER", [bind("toggleRatePanel", False)], offset=row(1), backKey=True),
        ]),
        panel("confirmPanel", "LEAVE THIS LEVEL?", [
            button("confirmYesButton", "YES", [bind("toMainMenu")], offset=(-150, 60)),
            button("confirmNoButton", "NO", [bind("toggleConfirmPanel", False)], offset=(150, 60),
                   backKey=True, autoFocus=True),
        ]),
        # The first-run help: a box low on the screen, clear of the speed, the minimap and the
        # banner's slot, shown while the countdown runs (or as a ride starts); the road stays in view.
        obj("tutorialPanel", [rect(anchor=(0.5, 1.0), size=(700, 170), offset=(0, -64)),
                              comp("UIImage", color=[0.08, 0.09, 0.13, 0.9])], [
            text("tutorialTitle", "HOW TO RIDE", anchor=(0.5, 0.0), size=(660, 40), offset=(0, 10), font=28,
                 bold=True),
            text("tutorialText", "Arrows or left stick: throttle, brake and steer. Esc: pause.",
                 size=(660, 50), offset=(0, -10), font=20),
            button("tutorialOkButton", "GOT IT", [bind("setTutorial")], anchor=(0.5, 1.0), size=(180, 44),
                   offset=(0, -12), backKey=True),
        ], id="tutorialPanel", active=False),
        # Opaque: nothing of the level being left shows behind it.
        panel("loadingPanel", "LOADING...", [], color=(0, 0, 0, 1)),
    ])


def story_boxes():
    return obj("storyCanvas", [comp("Canvas", sortOrder=15)], [
        obj("dialogBox", [rect(anchor=(0.5, 1.0), size=(1100, 150), offset=(0, -64)),
                          comp("UIImage", color=[0.05, 0.05, 0.08, 0.85]),
                          comp("Button", onClick=[bind("setGameCounter")])],
            [text("dialogText", "", size=(1060, 120), font=28, id_="dialogText", align="left"),
             text("dialogHint", "click or press Enter", anchor=(1.0, 1.0), size=(240, 28), offset=(-16, -8), font=18,
                  color=(0.8, 0.8, 0.8, 1), align="right")],
            id="dialogBox", active=False),
        # Shown above the dialogue box on a replay of the level (the manager decides).
        obj("skipStoryButton", [rect(anchor=(1.0, 1.0), size=(140, 44), offset=(-90, -192)),
                                comp("UIImage", color=[0.95, 0.6, 0.1, 1]), comp("Button", onClick=[bind("skipStory")])],
            [text("skipStoryLabel", "Skip", size=(140, 44), font=24, color=(0.08, 0.08, 0.1, 1), bold=True)],
            id="skipStoryButton", active=False),
        obj("objBox", [rect(size=(900, 220)), comp("UIImage", color=[0.05, 0.05, 0.08, 0.9])],
            [text("objText", "", size=(860, 120), offset=(0, -30), font=30, id_="objText"),
             button("objOkButton", "OK", [bind("hideDialogBox", target="dialogScript", component="DialogScript")],
                    offset=(0, 60))],
            id="objBox", active=False),
        obj("dialogScript", [comp("DialogScript", dialogText=ref("dialogText"), objText=ref("objText"),
                                  objBox=ref("objBox"), dialogBox=ref("dialogBox"), gpm=ref("gpm"))],
            id="dialogScript"),
    ])


def fades():
    def overlay(name, active, fade_speed2):
        return obj(name, [comp("UIImage", color=[0, 0, 0, 1], fullScreen=True),
                          comp("DoneSceneFadeInOut", fadeSpeed=4, fadeSpeed2=fade_speed2, image=ref(name),
                               toggleFade=True)], id=name, active=active)

    return obj("fadeCanvas", [comp("Canvas", sortOrder=20)], [
        overlay("fadeImg", False, 0.01),
        # A visible 2-second dip between story shots: rate 4 per second.
        overlay("fadingImg", True, 1.0),
    ])


def bike(rider):
    b = "bike%d" % rider
    # The rider's torso, helmet and style piece follow the chosen rider (LoadPlayer); so do the
    # sleeves. The pieces sit 0.1 m higher on the hip bone than on the rider object they were
    # placed for.
    jackets = ["riderJacket%d" % r for r in range(1, RIDERS + 1)]
    sleeves = [comp("LoadPlayer", isMaterial=True, MaterialLayerNumber=0, materialToRender=jackets)]
    chest = obj("chest", children=rides.rider_look(b), position=[0, 0.1, 0])
    rider_obj = bikes.rider_rig(
        bikes.style(rider), b, [chest],
        [comp("BikeRiderAnimation", handPlacement=True),
         comp("CapsuleCollider", radius=0.25, height=0.9, center=[0, 0.35, 0])],
        sleeve="gpRider", sleeve_extra=sleeves,
        # The follow camera looks at this body (a rigid body without shape that follows the rider).
        extra=[obj("riderHips", [comp("Rigidbody", mass=1, isKinematic=True)], position=[0, 0.15, 0])])
    return obj(b, [
        comp("Player", gpm=ref("gpm"), driver=ref(b + "_rider")),
        comp("BikeController", **bikes.controller(rider)),
        comp("Rigidbody", mass=180, freezeRotation=True, friction=0.6),
        comp("BoxCollider", size=[0.7, 1.1, 2.0], center=[0, 0.55, 0]),
        comp("Animator"),
        comp("BikeReset"),
        comp("EngineSound", source=ref(b + "_engine")),
        bikes.rolling_wheels(b),
    ], [
        sound("engine", "engine", id_=b + "_engine", loop=True, volume=0.0),
        obj("check", [comp("BoxCollider", isTrigger=True, size=[0.8, 1.2, 2.2], center=[0, 0.6, 0])], tag="check"),
        # Body, wheels, grips and trim in the bike's own style and colours (bikes.py).
        *bikes.parts(rider, b),
        rider_obj,
    ], id=b, tag="Player", active=False)


# Levels ---------------------------------------------------------------------------------------

def load_level(n):
    with open(os.path.join(ROOT, "content", "levels", "level%02d.json" % n)) as f:
        return json.load(f)


def trigger(name, tag, point, yaw, width, id_):
    return obj(name, [comp("BoxCollider", isTrigger=True, isStatic=True, size=[width + 8, 8, 3], center=[0, 4, 0])],
               id=id_, tag=tag, position=[point[0], 0, point[1]], rotation=[0, yaw, 0])


def timer_object(n, pre, hold=False):
    timer = comp("Timer", gpm=ref("gpm"), text=ref(pre + "time"))
    if hold:
        timer["holdUntilGo"] = True
    shown = text("text", "", anchor=(0.5, 0.0), size=(200, 44), offset=(0, 20), font=32, id_=pre + "time", bold=True)
    # The display's dim backing: the time reads over snow and bright skies too.
    shown["components"].insert(1, comp("UIImage", color=HUD_PLATE))
    return [timer], shown


def race_start(n, pre, active):
    timer_comps, timer_text = timer_object(n, pre, hold=True)
    def light(name, color, offset, active):
        return obj(name, [rect(anchor=(0.5, 0.0), size=(70, 70), offset=offset), comp("UIImage", color=color)],
                   id=pre + name, active=active)

    # Start lights: red for "3", then the two yellows.
    graphics = [light("three", [1, 0, 0, 1], (-90, 80), True), light("two", [1, 0.92, 0.016, 1], (0, 80), False),
                light("one", [1, 0.92, 0.016, 1], (90, 80), False)]
    countdown = comp("Countdown", gpm=ref("gpm"), tuntun=ref(pre + "tuntun"), startSound=ref(pre + "startSound"),
                     three=ref(pre + "three"), two=ref(pre + "two"), one=ref(pre + "one"))
    return obj("raceStart", [comp("Canvas", sortOrder=5), countdown] + timer_comps,
               [sound("tuntun", "countdown", id_=pre + "tuntun"), sound("startSound", "start", id_=pre + "startSound"),
                timer_text,
                # The countdown's own camera: the gameplay camera is off until "GO!!!".
                obj("startCamera", [comp("CameraView", fieldOfView=55, farClip=900),
                                    comp("StartCamera", gpm=ref("gpm"))], id=pre + "startCamera")] + graphics,
               id=pre + "raceStart", active=active)


# A rival's bike, rider and overtake triggers depend only on its place in the field (i), so each
# place is one prefab (content/prefabs/rivalK.json) that every race instances: the level gives its
# racing line, the rival's speed and skill, and which of its triggers starts armed.
RIVAL_PREFAB_ID = "R"


def _unscoped(j):
    """Strips the placeholder rival id from the ids and references of a rival's description."""
    head = RIVAL_PREFAB_ID + "_"
    if isinstance(j, list):
        return [_unscoped(v) for v in j]
    if isinstance(j, dict):
        out = {}
        for k, v in j.items():
            if k == "id" and isinstance(v, str) and v.startswith(head):
                v = v[len(head):]
            out[k] = _unscoped(v)
        return out
    if isinstance(j, str) and j.startswith("#" + head):
        return "#" + j[len(head) + 1:]
    return j


def rival_prefab(i):
    rid = RIVAL_PREFAB_ID

    def pair(name, id_, is_front, other, active, z):
        return obj(name, [comp("BoxCollider", isTrigger=True, size=[8, 3, 6], center=[0, 1.5, 0]),
                          comp("PositionSystem", Dialog=ref("Dialog"), isFront=is_front, otherCollider=ref(other))],
                   id=id_, position=[0, 0, z], active=active)

    front, back = rid + "_front", rid + "_back"
    root = obj("rival%d" % (i + 1), [
        comp("Enemy", gpm=ref("gpm")),
        comp("CarController", canBeControlled=False, path="$line", topSpeed="$topSpeed",
             skill="$skill", nextPoint=0),
        comp("Rigidbody", mass=170, isKinematic=True, freezeRotation=True, friction=0.6),
        comp("BoxCollider", size=[0.7, 1.1, 2.0], center=[0, 0.55, 0]),
        comp("EngineSound", source=ref(rid + "_engine"), byDistance=True, fullVolume=0.35),
        bikes.rolling_wheels(rid),
    ], [
        sound("engine", "engine", id_=rid + "_engine", loop=True, volume=0.0),
        *bikes.rival_parts(i, rid),  # the rival's bike and rider (bikes.py)
        # The player behind this rival must get ahead through the front trigger, and the other way.
        pair("frontTrigger", front, True, back, "$ahead", 4),
        pair("backTrigger", back, False, front, "$behind", -4),
    ], tag="Enemy")
    return {"root": _unscoped(root)}


def rival(n, pre, i, stats, slot_pos, yaw, ahead):
    return {"prefab": "rival%d" % (i + 1), "id": "%srival%d" % (pre, i + 1),
            "position": r3([slot_pos[0], 0, slot_pos[1]]), "rotation": r3([0, yaw, 0]),
            "params": {"line": ref(pre + "racingLine"), "topSpeed": stats["topSpeed"],
                       "skill": stats["skill"], "ahead": ahead, "behind": not ahead}}


def grid_slot(start, yaw, slot):
    """Staggered single-file grid behind the start line: slot 0 is the front."""
    return behind(start, yaw, 10 + 5 * slot, -3.5 if slot % 2 == 0 else 3.5)


# The level's look beyond its road: the title card and the lights of the race's gantry ---------

# The chase lights' texture is made by the track builder ("trackChaseLights"); the checkpoint
# marker is the rides' own.
LEVEL_LOOK_MATERIALS = {
    "rideChaseLights": {"color": [1, 1, 1, 1], "texture": "trackChaseLights", "unlit": True},
    "rideMarker": {"color": [0.25, 1.0, 0.45, 1], "unlit": True},
}
TITLE_FADE_RATE = 9.0   # per second: the card is all but opaque within 0.3 s
TITLE_HOLD = 0.55       # seconds until it eases out; the fade removes it at 1 s


def title_card(n, pre, track):
    """The level's number and name over the first second of the level: a plate eased in and
    out by its Fade (which removes it), its texts taking the plate's alpha (TitleCard). Under
    the fade overlays (sortOrder 20), above the display and the story boxes; between the
    countdown's number (down to y 360) and the first-run help and the dialogue box (from 486)."""
    card = pre + "titleCard"
    kind = "RACE" if track["kind"] == "race" else "RIDE"
    return obj("titleCanvas", [comp("Canvas", sortOrder=16, autoFocus=False)], [
        obj("titleCard", [rect(anchor=(0.5, 0.0), size=(620, 104), offset=(0, 372)),
                          comp("UIImage", color=[0.04, 0.05, 0.09, 0.0]),
                          comp("Fade", FadeRate=TITLE_FADE_RATE),
                          comp("TitleCard", texts=[ref(pre + "titleLevel"), ref(pre + "titleName")],
                               holdTime=TITLE_HOLD)], [
            text("titleLevel", "LEVEL %d  %s" % (n, kind), anchor=(0.5, 0.0), size=(600, 30), offset=(0, 12),
                 font=22, color=(1, 0.8, 0.3, 0), id_=pre + "titleLevel", bold=True),
            text("titleName", track["name"], anchor=(0.5, 0.0), size=(600, 56), offset=(0, 44), font=44,
                 color=(1, 1, 1, 0), id_=pre + "titleName", bold=True),
        ], id=card),
    ], id=pre + "titleCanvas")


def gantry_lights(start, yaw, width):
    """Chase lights along the start and finish gantry the track builder puts over the line
    (its banner's light stripe: 5.95 m up, 1 m short of the posts' span of the road's width plus
    2.4 m). Drawn only: nothing of it collides."""
    return obj("startGantry", children=[rides.chase_lights("gantryLights", [0, 5.95, 0], width + 1.4)],
               position=[start[0], 0, start[1]], rotation=[0, yaw, 0])


def level_root(n):
    track = load_level(n)
    pre = "l%d_" % n
    pts = track["centerline"]
    closed = track["closed"]
    start = tuple(pts[0])
    yaw0 = heading_deg(pts[0], pts[1])
    is_race = track["kind"] == "race"
    ids = {"root": pre + "root", "start": pre + "startingPoint", "enemies": pre + "Enemies",
           "traffic": pre + "Traffic", "weather": pre + "weather", "holder": pre + "cutScenes"}
    # The ground, road, barriers and scenery are built at run time from the level data (TrackBuilder).
    children = []
    race_start_id = pre + "raceStart"

    if is_race:
        player_spot = grid_slot(start, yaw0, min(RIVALS_AHEAD, len(track["rivals"])))
    else:
        player_spot = behind(start, yaw0, 5, 0)
    children.append(obj("startingPoint", id=ids["start"], position=[player_spot[0], 0, player_spot[1]],
                        rotation=[0, yaw0, 0]))

    rivals = []
    if is_race:
        children.append(gantry_lights(start, yaw0, track["width"]))
        children.append(trigger("lapTrigger", "lap", start, yaw0, track["width"], pre + "lap"))
        mid, yaw_mid = along(pts, closed, path_length(pts, closed) / 2)
        children.append(trigger("midTrigger", "mid", mid, yaw_mid, track["width"], pre + "mid"))
        line = pts[1:] + [pts[0]]
        children.append(obj("racingLine", children=[obj("point%d" % i, position=[p[0], 0, p[1]])
                                                      for i, p in enumerate(line)], id=pre + "racingLine"))
        assert len(track["rivals"]) <= MAX_RIVALS, "level %d: more rivals than rival prefabs" % n
        for i, stats in enumerate(track["rivals"]):
            slot = i if i < RIVALS_AHEAD else i + 1
            rivals.append(rival(n, pre, i, stats, grid_slot(start, yaw0, slot), yaw0, i < RIVALS_AHEAD))
    children.append(obj("Enemies", children=rivals, id=ids["enemies"]))
    # Races switch their weather on at the start; rides have theirs from the beginning.
    children.append(obj("weather", [comp("Weather", kind=track.get("weather", "clear"))], id=ids["weather"],
                        active=not is_race))

    story_part = story.build(n, race_start_id) if n in STORY_LEVELS else None
    if story_part:
        children.extend(story_part["objects"])
        ids["holder"] = story_part["holder"]
    else:
        children.append(obj("cutScenes", [comp("CutScenes", scenes=[])], id=ids["holder"]))

    ride_part = rides.build(n, track)
    if ride_part:
        children.extend(ride_part["objects"])
        if ride_part.get("traffic"):
            ids["traffic"] = ride_part["traffic"]
    if ids["traffic"] == pre + "Traffic":
        children.append(obj("Traffic", id=ids["traffic"]))
    children.append(obj("movingProps", children=props.build(n, track), id=pre + "movingProps"))
    children.append(title_card(n, pre, track))

    if is_race:
        # Story races: the hand-over activates the countdown and timer.
        children.append(race_start(n, pre, active=n not in STORY_LEVELS))
    else:
        timer_comps, timer_text = timer_object(n, pre)
        children.append(obj("timer", [comp("Canvas", sortOrder=5)] + timer_comps, [timer_text], id=pre + "timer"))

    return obj("level%d" % n, [comp("TrackBuilder", level=n)], children, id=ids["root"], active=False), ids


def build():
    roots, level_ids = [], []
    for n in range(1, LEVELS + 1):
        root, ids = level_root(n)
        roots.append(root)
        level_ids.append(ids)
    # The Options screen comes first: it takes the back key before the level's components see it,
    # and its pause control presses the HUD's pause button.
    options = {"prefab": "options", "id": "options",
               "set": {"menu": {"OptionsMenu": {"pauseButton": ref("pauseButton")}}}}
    objects = [options, obj("Environment", [comp("Environment")]),
               # The kept background music when the game was started in this scene; otherwise a
               # copy that gives way to the one kept from the menus.
               obj("Music", [comp("BgSoundController"),
                             comp("AudioSource", clip="music", loop=True, playOnAwake=True, volume=0.6)],
                   tag="Music")]
    objects += manager(level_ids)
    objects += cameras()
    objects += [hud(), panels(), story_boxes(), fades()]
    objects += [bike(r) for r in range(1, RIDERS + 1)]
    # Sounds of the level's moments that outlive the objects that trigger them.
    objects.append(obj("levelSounds", [], [
        obj("finishSound", [comp("FinishSound", source=ref("finishSound")),
                            comp("AudioSource", clip="finish", volume=0.8)], id="finishSound"),
        sound("checkpointSound", "checkpoint", volume=0.8),
    ]))
    objects += roots
    return {"name": "GamePlay", "materials": materials(), "objects": objects}


def outputs():
    """Every file this script writes, path -> text."""
    out = {os.path.join(ROOT, "content", "scenes", "GamePlay.json"): json.dumps(build(), indent=1) + "\n"}
    for i in range(MAX_RIVALS):
        path = os.path.join(ROOT, "content", "prefabs", "rival%d.json" % (i + 1))
        out[path] = json.dumps(rival_prefab(i), indent=1) + "\n"
    return out


def main():
    for path, text_ in outputs().items():
        if "--check" in sys.argv:
            with open(path) as f:
                if f.read() != text_:
                    sys.exit("%s is stale: run tools/content/gameplay.py" % os.path.basename(path))
            continue
        with open(path, "w") as f:
            f.write(text_)


if __name__ == "__main__":
    main()
