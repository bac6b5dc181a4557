#!/usr/bin/env python3
"""Generates content/prefabs/options.json: the Options screen that the main menu and the gameplay
scene both include ({"prefab": "options", "id": "options"}; their controls bind to
"#options/menu"'s OptionsMenu).

The screen is one canvas above every other with an inactive full-screen panel: five tabs (Audio,
Display, Graphics, Controls, Online), one page each, a prompt line and a Back control. The Online
page is the leaderboard's, run by its own SharingOptions component: "Share my times" and the name. Each row of a
page is a label, a "<" and a ">" control bound to OptionsMenu.decrease / increase with the row's
name, and the row's value text "<row>Value" (volumes also a slider "<row>Slider"); the controls
page has one row per action with a keyboard and a gamepad control (rebindKey / rebindPad) whose
labels are "key.<action>Value" and "pad.<action>Value".

Usage: python3 tools/content/options.py [--check]   (--check: fail if the file is stale)
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "content", "prefabs", "options.json")

BOX_W, BOX_H = 1060, 660
ROW_TOP = 150
ROW_STEP = 54
BUTTON = [0.22, 0.24, 0.32, 1]
# The rows' labels: left-aligned in a column whose left edge is 310 px from the screen's, clear of
# the medium-rectangle ad (300 x 250, bottom left) that stays up while the options are opened
# from the pause panel.
LABEL_X, LABEL_W = -195, 270
WHITE = [1, 1, 1, 1]

TABS = [
    ("Audio", [("master", "Master volume", True), ("music", "Music volume", True),
               ("effects", "Effects volume", True)]),
    ("Display", [("fullscreen", "Mode", False), ("windowSize", "Window size", False),
                 ("vsync", "Vsync", False), ("fps", "Frame-rate readout", False)]),
    ("Graphics", [("quality", "Quality preset", False), ("drawDistance", "Draw distance", False),
                  ("density", "Scenery density", False), ("fog", "Fog", False),
                  ("aa", "Anti-aliasing", False), ("renderScale", "3D resolution", False)]),
]
ACTIONS = [("throttle", "Throttle"), ("brake", "Brake"), ("steerLeft", "Steer left"),
           ("steerRight", "Steer right"), ("resetToRoad", "Reset to road"), ("pause", "Pause")]


def obj(name, components=None, children=None, id_=None, active=None):
    o = {"name": name}
    if id_:
        o["id"] = id_
    if active is not None:
        o["active"] = active
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def rect(x, y, w, h):
    """A box `w` x `h` whose top-centre sits `x`, `y` from the panel box's top-centre."""
    return {"type": "RectLayout", "anchor": [0.5, 0.0], "pivot": [0.5, 0.0], "offset": [x, y], "size": [w, h]}


def text(name, s, x, y, w, h, font=24, align="center", bold=False, color=WHITE, id_=None):
    t = {"type": "Text", "text": s, "fontSize": font, "align": align, "color": color}
    if bold:
        t["bold"] = True
    return obj(name, [rect(x, y, w, h), t], id_=id_)


def bind(op, arg=None):
    b = {"target": "#menu", "component": "OptionsMenu", "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def button(name, label, binding, x, y, w, h, id_=None, label_name=None, font=24, label_id=None):
    lab = {"type": "Text", "text": label, "fontSize": font, "bold": True, "color": WHITE}
    return obj(name, [rect(x, y, w, h), {"type": "UIImage", "color": BUTTON}, {"type": "Button", "onClick": [binding]}],
               [obj(label_name or name + "Label", [{"type": "RectLayout", "stretch": True}, lab], id_=label_id)],
               id_=id_)


def stepper_row(row, label, y, slider):
    children = [text(row + "Label", label, LABEL_X, y, LABEL_W, 44, align="left")]
    children.append(button(row + "Down", "<", bind("decrease", row), 40, y, 56, 44))
    if slider:
        children.append(obj(row + "Slider", [rect(210, y + 34, 250, 8),
                                             {"type": "Slider", "value": 0, "minValue": 0, "maxValue": 100}]))
    children.append(text(row + "Value", "", 210, y, 260, 36, font=24))
    children.append(button(row + "Up", ">", bind("increase", row), 380, y, 56, 44))
    return children


def page(name, rows):
    children = []
    for i, (row, label, slider) in enumerate(rows):
        children += stepper_row(row, label, ROW_TOP + ROW_STEP * i, slider)
    return obj(name, [{"type": "RectLayout", "stretch": True}], children, id_=name, active=False)


def controls_page():
    y0 = ROW_TOP - 4
    children = [text("keyboardHeading", "Keyboard", 60, y0, 240, 30, font=20, bold=True),
                text("gamepadHeading", "Gamepad", 330, y0, 240, 30, font=20, bold=True)]
    step = 44
    for i, (action, label) in enumerate(ACTIONS):
        y = y0 + 34 + step * i
        children.append(text(action + "Label", label, LABEL_X, y, LABEL_W, 40, align="left"))
        children.append(button(action + "Key", "", bind("rebindKey", action), 60, y, 240, 40,
                               label_name="key." + action + "Value", font=22))
        children.append(button(action + "Pad", "", bind("rebindPad", action), 330, y, 240, 40,
                               label_name="pad." + action + "Value", font=22))
    y = y0 + 34 + step * len(ACTIONS) + 6
    children += [text("deadZoneLabel", "Gamepad dead zone", LABEL_X, y, LABEL_W, 40, align="left"),
                 button("deadZoneDown", "<", bind("decrease", "deadZone"), 40, y, 56, 40),
                 text("deadZoneValue", "", 210, y, 260, 36),
                 button("deadZoneUp", ">", bind("increase", "deadZone"), 380, y, 56, 40)]
    children.append(button("resetControlsButton", "Reset to defaults", bind("resetControls"), 0, y + 50, 300, 40,
                           font=22))
    return obj("optionsControls", [{"type": "RectLayout", "stretch": True}], children, id_="optionsControls",
               active=False)


def online_page():
    def share_bind(op):
        return {"target": "#sharing", "component": "SharingOptions", "op": op}
    y = ROW_TOP
    children = [
        text("shareLabel", "Share my times", LABEL_X, y, LABEL_W, 44, align="left"),
        button("shareToggle", "", share_bind("toggleSharing"), 210, y, 260, 44, label_name="shareState",
               label_id="shareState"),
        text("nameLabel", "Leaderboard name", LABEL_X, y + ROW_STEP, LABEL_W, 44, align="left"),
        button("nameField", "", share_bind("editName"), 210, y + ROW_STEP, 260, 44, label_name="nameText",
               label_id="nameText"),
        text("onlineNote", "Time-trial runs are sent with the name to the online leaderboard, where\n"
             "they are ridden again to check them. Needs the privacy notice accepted.",
             0, y + ROW_STEP * 2 + 10, 900, 70, font=20, color=[0.8, 0.82, 0.9, 1]),
        text("onlinePrompt", "", 0, y + ROW_STEP * 4, 900, 34, font=22, color=[1, 0.85, 0.3, 1],
             id_="onlinePrompt"),
    ]
    sharing = obj("sharingOptions", [{"type": "SharingOptions", "shareValue": "#shareState",
                                      "nameValue": "#nameText", "prompt": "#onlinePrompt",
                                      "page": "#optionsOnline"}], id_="sharing")
    return obj("optionsOnline", [{"type": "RectLayout", "stretch": True}], children + [sharing],
               id_="optionsOnline", active=False)


def build():
    names = [t[0] for t in TABS] + ["Controls", "Online"]
    pages = [page("options" + name, rows) for name, rows in TABS] + [controls_page(), online_page()]
    tab_w = 190
    tabs = [button("tab" + name, name, bind("showTab", i), (i - 2) * (tab_w + 12), 78, tab_w, 48,
                   id_="tab" + name)
            for i, name in enumerate(names)]
    box = obj("optionsBox", [{"type": "RectLayout", "size": [BOX_W, BOX_H]},
                             {"type": "UIImage", "color": [0.12, 0.13, 0.18, 1]}],
              [text("optionsTitle", "OPTIONS", 0, 14, 600, 56, font=36, bold=True)] + tabs + pages + [
                  text("optionsPrompt", "", 0, BOX_H - 108, 900, 34, font=22, color=[1, 0.85, 0.3, 1],
                       id_="prompt"),
                  button("optionsBack", "Back", bind("close"), 0, BOX_H - 72, 240, 52)])
    panel = obj("optionsPanel", [{"type": "RectLayout", "stretch": True},
                                 {"type": "UIImage", "color": [0.03, 0.04, 0.06, 0.9]}], [box],
                id_="panel", active=False)
    menu = obj("optionsMenu", [{"type": "OptionsMenu", "panel": "#panel",
                                "pages": ["#options" + n for n, _ in TABS] + ["#optionsControls",
                                                                              "#optionsOnline"],
                                "tabs": ["#tab" + n for n in names], "prompt": "#prompt",
                                "btnSound": "#optionsClick"}], id_="menu")
    click = obj("optionsClick", [{"type": "AudioSource", "clip": "click"}], id_="optionsClick")
    canvas = obj("optionsCanvas", [{"type": "Canvas", "sortOrder": 40}], [panel])
    return {"root": obj("Options", None, [menu, click, canvas])}


def main():
    text_ = json.dumps(build(), indent=1) + "\n"
    if "--check" in sys.argv:
        with open(OUT) as f:
            if f.read() != text_:
                sys.exit("options.json is stale: run tools/content/options.py")
        return
    with open(OUT, "w") as f:
        f.write(text_)


if __name__ == "__main__":
    main()
