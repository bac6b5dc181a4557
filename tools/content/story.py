"""Cut-scene content of the eight story levels (shots, cast, holder) for the GamePlay scene.

Contract with gameplay.py:
    build(level, race_start_id) -> {"objects": [object dicts placed under the level root],
                                     "holder": id of the object carrying the CutScenes component}
or None for a level without a story. `race_start_id` is the id of the (inactive) object that
holds the level's countdown and timer: the hand-over step activates it, so the holder's
`scenes` array must contain "#" + race_start_id at the hand-over index (level 1: 5, level 2: 1,
level 3: 4, levels 4, 5, 9, 13, 17: 7).
"""


def build(level, race_start_id):
    return None
