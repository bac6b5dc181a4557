#!/usr/bin/env python3
"""Finds raw pointers to scene objects held in member fields of components, modules and widgets.

A field that refers to a GameObject or a component must be a Ref<T> (it reads null once the
target is gone); a raw pointer dangles when the target is destroyed first. This reads the class
declarations of the sources (headers, and classes declared in .cpp files), without a build:
    tools/check_raw_pointers.py              the tree's platform/, game/ and app/
    tools/check_raw_pointers.py DIR...       the files under the given folders instead
Exit 1 with one line per offence (file:line: Class::field holds a raw T*), 0 when clean.

What is checked: every class deriving (directly or not) from Component or AppModule, the classes
such a class holds by value (a std::vector<Binding> makes Binding's fields the component's), the
classes nested in them, and every class of platform/ui (the widgets and the input state kept
between frames). Object types are GameObject and every class deriving from Component. A member is
a declaration without parentheses (methods and callbacks take pointers, they hold none). The
engine's own object model (platform/core) and per-frame snapshots (FRAME_SNAPSHOTS) hold raw
pointers by design and are not checked.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_DIRS = ["platform", "game", "app"]
# Classes (or Class::field) rebuilt from the scene every frame and never kept past it.
FRAME_SNAPSHOTS = {"UiLayout", "UiNode", "UiLooks", "SceneRenderer::cameras_", "SceneRenderer::environment_"}
NOT_CHECKED_DIRS = ("platform/core/",)
CLASS_HEAD = re.compile(r"\b(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)(?:\s+final)?\s*(?::([^{;]*))?\{")
IDENT = re.compile(r"[A-Za-z_]\w*")


def strip_comments(text):
    """The text with comments and string/char literals blanked, newlines kept (lines stay put)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching_brace(text, open_at):
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text) - 1


class Decl:
    def __init__(self, name, bases, path, text, body_start, body_end, outer):
        self.name, self.bases, self.path = name, bases, path
        self.text, self.body_start, self.body_end = text, body_start, body_end
        self.outer = outer  # the enclosing class's Decl, or None

    def fields(self):
        """(offset, statement) for each member declaration at the class body's own level."""
        text, i, end = self.text, self.body_start + 1, self.body_end
        stmt, start = [], i
        while i < end:
            c = text[i]
            if c == "{":
                close = matching_brace(text, i)
                head = "".join(stmt)
                if "(" in head or re.search(r"\b(class|struct|union|enum)\b", head):
                    # A function body or a nested type (nested types are declarations of their own).
                    stmt, start = [], close + 1
                    if re.search(r"\b(class|struct|union|enum)\b", head) and "(" not in head:
                        # `struct X {...} x;` is rare; the declarator after the body is skipped.
                        j = text.find(";", close)
                        close = j if j >= 0 else close
                        start = close + 1
                else:
                    stmt.append(text[i : close + 1])  # a brace initialiser
                i = close + 1
                continue
            if c == ";":
                yield start, "".join(stmt)
                stmt, start = [], i + 1
            elif c == ":" and re.search(r"\b(public|private|protected)\s*$", "".join(stmt)):
                stmt, start = [], i + 1
            else:
                if not stmt and c.isspace():
                    start = i + 1
                else:
                    stmt.append(c)
            i += 1


def read_decls(paths):
    decls = []
    for path in paths:
        text = strip_comments(path.read_text(errors="replace"))
        # Class heads inside a template argument list or a using line do not occur in headers here.
        spans = []
        for m in CLASS_HEAD.finditer(text):
            open_at = m.end() - 1
            close = matching_brace(text, open_at)
            bases = [b for b in IDENT.findall(m.group(3) or "") if b not in ("public", "private", "protected", "virtual", "tc")]
            outer = None
            for d in reversed(spans):
                if d.body_start < open_at < d.body_end:
                    outer = d
                    break
            d = Decl(m.group(2), bases, path, text, open_at, close, outer)
            spans.append(d)
            decls.append(d)
    return decls


def derived_from(decls, root):
    """`root` and every class deriving from it (by name, over all files read)."""
    bases = {}
    for d in decls:
        bases.setdefault(d.name, set()).update(d.bases)
    derived = {root}
    changed = True
    while changed:
        changed = False
        for name, bs in bases.items():
            if name not in derived and bs & derived:
                derived.add(name)
                changed = True
    return derived


def relative(path):
    try:
        return path.resolve().relative_to(ROOT).as_posix()
    except ValueError:
        return path.as_posix()


def snapshot(d):
    """`d` or a class it is nested in is a per-frame snapshot."""
    while d:
        if d.name in FRAME_SNAPSHOTS:
            return True
        d = d.outer
    return False


def checked_classes(decls, objects):
    by_name = {}
    for d in decls:
        by_name.setdefault(d.name, []).append(d)
    checked = set()
    modules = derived_from(decls, "AppModule") - {"AppModule"}
    todo = [
        d
        for d in decls
        if (d.name in objects and d.name not in ("Component", "GameObject"))
        or d.name in modules
        or "platform/ui/" in relative(d.path)
    ]
    while todo:
        d = todo.pop()
        if id(d) in checked or snapshot(d) or relative(d.path).startswith(NOT_CHECKED_DIRS):
            continue
        checked.add(id(d))
        todo.extend(x for x in decls if x.outer is d)
        # Classes held by value (not through a pointer or a Ref) are part of this one.
        for _, stmt in member_fields(d):
            for m in IDENT.finditer(stmt):
                after = stmt[m.end() :].lstrip()
                if m.group(0) in by_name and not after.startswith(("*", "&")) and m.group(0) not in objects:
                    todo.extend(by_name[m.group(0)])
    return [d for d in decls if id(d) in checked]


def member_fields(d):
    """(offset, statement) for each data member declaration of `d`."""
    for offset, stmt in d.fields():
        words = stmt.split()
        if not words or words[0] in ("using", "typedef", "friend", "static", "template", "static_assert"):
            continue
        if "(" in stmt:  # methods, function types and callbacks take pointers, they hold none
            continue
        yield offset, stmt


def offences(decls):
    objects = derived_from(decls, "Component") | {"GameObject"}
    found = []
    for d in checked_classes(decls, objects):
        for offset, stmt in member_fields(d):
            for m in re.finditer(r"\b(\w+)\s*(?:const\s*)?\*", stmt):
                if m.group(1) in objects:
                    names = IDENT.findall(re.split(r"=|\{", stmt)[0])
                    field = names[-1] if names else "?"
                    if f"{d.name}::{field}" in FRAME_SNAPSHOTS:
                        break
                    line = d.text.count("\n", 0, offset + len(stmt) - len(stmt.lstrip())) + 1
                    found.append((relative(d.path), line, f"{d.name}::{field} holds a raw {m.group(1)}*; make it a Ref<{m.group(1)}>"))
                    break
    return [f"{path}:{line}: {what}" for path, line, what in sorted(found)]


def main(argv):
    dirs = [pathlib.Path(a) for a in argv] or [ROOT / d for d in DEFAULT_DIRS]
    paths = sorted(p for d in dirs for ext in ("*.h", "*.cpp") for p in d.rglob(ext))
    found = offences(read_decls(paths))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
