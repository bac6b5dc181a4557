#!/usr/bin/env python3
"""tools/check_raw_pointers.py on planted/ (every line marked HELD named, nothing else, exit 1)
and on the tree (clean, exit 0)."""
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SCRIPT = ROOT / "tools" / "check_raw_pointers.py"

planted = HERE / "planted" / "Planted.h"
expected = sorted(i + 1 for i, line in enumerate(planted.read_text().splitlines()) if line.rstrip().endswith("// HELD"))
run = subprocess.run([sys.executable, SCRIPT, HERE / "planted"], capture_output=True, text=True)
named = sorted(int(line.split(":")[1]) for line in run.stdout.splitlines())
ok = True
if run.returncode != 1 or named != expected:
    print(f"planted: exit {run.returncode}, lines {named}, expected exit 1 and lines {expected}\n{run.stdout}{run.stderr}")
    ok = False
for want in ("Follower::target_ holds a raw GameObject*", "Link::to holds a raw GameObject*", "Follower::pack_ holds a raw Follower*"):
    if want not in run.stdout:
        print(f"planted: no line says '{want}'\n{run.stdout}")
        ok = False
tree = subprocess.run([sys.executable, SCRIPT], capture_output=True, text=True)
if tree.returncode != 0:
    print(f"tree: exit {tree.returncode}\n{tree.stdout}{tree.stderr}")
    ok = False
sys.exit(0 if ok else 1)
