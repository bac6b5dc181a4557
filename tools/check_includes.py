#!/usr/bin/env python3
"""Checks every #include of the tree's own headers against the layers the build declares.

The build already refuses most wrong includes (each layer compiles against an include root
holding only what it may use); this names every offending line at once, without a build, and
also catches what the compiler lets through: a quoted include is looked up beside the including
file first, so `#include "../../game/state/GameConstants.h"` in platform/core compiles.
    tools/check_includes.py                  exit 1 and one line per offence (file:line: ...)
    tools/check_includes.py --as PATH FILE   checks FILE as though it stood at PATH in the tree
The declarations are read from the tc_layer(...) calls of the tree's CMakeLists.txt files
(cmake/Layers.cmake explains them). Both "..." and <...> includes are checked when they name
one of the tree's folders.
"""
import os
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
KEYWORDS = {"APART", "DEPS", "LIBS", "EXCLUDE"}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SKIP_DIRS = {"build", ".git"}


def layer_files():
    """Every CMakeLists.txt of the tree outside build folders."""
    for path in sorted(ROOT.rglob("CMakeLists.txt")):
        rel = path.relative_to(ROOT)
        if not SKIP_DIRS & set(rel.parts):
            yield path


def declared_layers():
    """{folder: [declared dependency folders]}."""
    layers = {}
    for path in layer_files():
        text = re.sub(r"#[^\n]*", "", path.read_text())
        for call in re.finditer(r"\btc_layer\s*\(([^)]*)\)", text):
            words = call.group(1).split()
            folder, deps, section = words[0], [], None
            for w in words[1:]:
                if w in KEYWORDS:
                    section = w
                elif section == "DEPS":
                    deps.append(w)
            layers[folder] = deps
    return layers


def visible_folders(layers):
    """{folder: set of folders its code may include}: itself and its dependencies' sets."""
    seen = {}

    def visit(folder, path):
        if folder in seen:
            return seen[folder]
        if folder not in layers:
            sys.exit(f"{path[-1]} depends on {folder}, which is not a declared layer")
        if folder in path:
            sys.exit("layers depend on each other: " + " -> ".join(path + [folder]))
        v = {folder}
        for d in layers[folder]:
            v |= visit(d, path + [folder])
        seen[folder] = v
        return v

    for folder in layers:
        visit(folder, [])
    return seen


def owner_of(rel, layers):
    """The most specific layer holding the tree path `rel`, or None."""
    owners = [f for f in layers if rel.startswith(f + "/")]
    return max(owners, key=len) if owners else None


def target_of(inc, quoted, rel, tops):
    """The tree path an include names, or None for a header from outside the tree.

    A quoted include is first looked up beside the including file (as the compiler does), then
    like an angle include, from the include root."""
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(rel), inc))
        if not beside.startswith("..") and (ROOT / beside).is_file():
            return beside
    first = inc.split("/")[0]
    if first in tops:
        return os.path.normpath(inc)
    if quoted and inc.startswith(".."):
        # Out of the folder by a relative path to something that does not exist: still a
        # reach outside the layer, whatever it meant to name.
        return os.path.normpath(os.path.join(os.path.dirname(rel), inc))
    return None


def check(text, rel, layers, visible, tops):
    """Offences of one file's text, as it stands at tree path `rel`."""
    folder = owner_of(rel, layers)
    if folder is None:
        return []
    out = []
    for n, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        quoted = m.group(1) is not None
        inc = m.group(1) if quoted else m.group(2)
        target = target_of(inc, quoted, rel, tops)
        if target is None:
            continue  # a third-party header
        if not any(target.startswith(v + "/") for v in visible[folder]):
            allowed = ", ".join(sorted(visible[folder]))
            shown = f'"{inc}"' if quoted else f"<{inc}>"
            named = "" if target == inc else f" ({target})"
            out.append(f"{rel}:{n}: includes {shown}{named}, outside what {folder} may use ({allowed})")
    return out


def main(argv):
    layers = declared_layers()
    visible = visible_folders(layers)
    tops = {f.split("/")[0] for f in layers}
    offences = []
    if argv[:1] == ["--as"]:
        if len(argv) != 3:
            sys.exit("usage: check_includes.py [--as TREE_PATH FILE]")
        rel, path = argv[1], pathlib.Path(argv[2])
        if owner_of(rel, layers) is None:
            sys.exit(f"{rel} is in no declared layer")
        offences = check(path.read_text(), rel, layers, visible, tops)
    else:
        for top in sorted(tops):
            for path in sorted((ROOT / top).rglob("*")):
                if path.suffix not in (".h", ".cpp") or not path.is_file():
                    continue
                rel = path.relative_to(ROOT).as_posix()
                offences += check(path.read_text(), rel, layers, visible, tops)
    for o in offences:
        print(o)
    if offences:
        print(f"{len(offences)} include(s) outside the declared layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
