#!/usr/bin/env python3
"""Checks every #include of the tree's own headers against the layers the build declares.

The build already refuses a wrong include (each layer compiles against an include root holding
only what it may use); this names every offending line at once, without a build:
    tools/check_includes.py            exit 1 and one line per offence (file:line: ...)
The declarations are read from the tc_layer(...) calls of the CMakeLists.txt files
(cmake/Layers.cmake explains them).
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYER_FILES = ["platform/CMakeLists.txt", "game/CMakeLists.txt", "app/CMakeLists.txt"]
KEYWORDS = {"DEPS", "LIBS", "EXCLUDE"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def declared_layers():
    """{folder: [declared dependency folders]} in declaration order."""
    layers = {}
    for name in LAYER_FILES:
        text = (ROOT / name).read_text()
        text = re.sub(r"#[^\n]*", "", text)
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
    for folder, deps in layers.items():  # dependencies are declared first
        v = {folder}
        for d in deps:
            if d not in seen:
                sys.exit(f"{folder} depends on {d}, which is not declared before it")
            v |= seen[d]
        seen[folder] = v
    return seen


def main():
    layers = declared_layers()
    visible = visible_folders(layers)
    tops = {f.split("/")[0] for f in layers}
    offences = 0
    for folder in layers:
        # The most specific layer owns a file (none are nested today, but stay exact).
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            rel = path.relative_to(ROOT).as_posix()
            owner = max((f for f in layers if rel.startswith(f + "/")), key=len)
            if owner != folder:
                continue
            for n, line in enumerate(path.read_text().splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                inc = m.group(1)
                if inc.split("/")[0] not in tops:
                    continue  # a third-party header
                if not any(inc.startswith(v + "/") for v in visible[folder]):
                    allowed = ", ".join(sorted(visible[folder]))
                    print(f"{rel}:{n}: includes {inc}, outside what {folder} may use ({allowed})")
                    offences += 1
    if offences:
        print(f"{offences} include(s) outside the declared layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
