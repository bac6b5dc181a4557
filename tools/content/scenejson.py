"""The pieces of scene JSON every generator writes the same way: rounded vectors and objects.

Keys come out in a fixed order (name, id, tag, active, position, rotation, scale, components,
children) and only when given, so regenerated files stay byte-identical.
"""


def r3(v):
    return [round(float(x), 3) for x in v]


def obj(name, components=None, children=None, **kw):
    o = {"name": name}
    for key in ("id", "tag", "active", "position", "rotation", "scale"):
        if kw.get(key) is not None:
            o[key] = r3(kw[key]) if key in ("position", "rotation", "scale") else kw[key]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o
