"""Ride content of the eight ride levels (6, 8, ..., 20): checkpoint chains, traffic,
obstacles and the end marker, for the GamePlay scene.

Contract with gameplay.py:
    build(level, track) -> {"objects": [object dicts placed under the level root],
                            "traffic": id of the level's traffic group object or None}
or None for a race level. `track` is the level's compact data (content/levels/levelNN.json).
"""


def build(level, track):
    return None
