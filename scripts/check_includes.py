#!/usr/bin/env python3
"""Checks the #include "proof/..." lines under proof/ against the layer table.

Usage: check_includes.py [REPO_ROOT]

The table (proof/layers.txt) names each layer's files and the layers it may include
besides its own. Every include of a file of another layer that the table does not allow,
every include of host/, and every proof/ file that no layer holds is printed as
"path:line: message"; the exit status is 1 when there is any, else 0.
"""
import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:proof|host)/[^"]+)"')


class Layer:
    def __init__(self, name, patterns, allowed, holds):
        self.name, self.patterns, self.allowed, self.holds = name, patterns, allowed, holds


def read_table(path):
    layers = []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        cells = [cell.strip() for cell in line.split("|")]
        if len(cells) != 4:
            sys.exit(f"{path}:{number}: a layer line has four cells: name | files | may include | holds")
        name, files, allowed, holds = cells
        allowed = set() if allowed == "-" else set(allowed.split())
        layers.append(Layer(name, files.split(), allowed, holds))
    names = {layer.name for layer in layers}
    for layer in layers:
        unknown = layer.allowed - names
        if unknown:
            sys.exit(f"{path}: layer {layer.name} names unknown layers {sorted(unknown)}")
    return layers


def specificity(pattern, path):
    """How closely `pattern` names `path` (higher wins), or None when it does not match."""
    if pattern.endswith("/"):
        return (0, len(pattern)) if path.startswith(pattern) else None
    if any(c in pattern for c in "*?["):
        return (1, len(pattern)) if fnmatch.fnmatchcase(path, pattern) else None
    return (2, len(pattern)) if path == pattern else None


def layer_of(layers, path):
    best, best_score = None, None
    for layer in layers:
        for pattern in layer.patterns:
            score = specificity(pattern, path)
            if score is not None and (best_score is None or score > best_score):
                best, best_score = layer, score
    return best


def sources(root):
    for directory, _, names in os.walk(os.path.join(root, "proof")):
        for name in sorted(names):
            if name.endswith((".h", ".cpp", ".c")):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def check(root):
    layers = read_table(os.path.join(root, "proof", "layers.txt"))
    faults = []
    for path in sorted(sources(root)):
        own = layer_of(layers, path)
        if own is None:
            faults.append(f"{path}:1: no layer of proof/layers.txt holds this file")
            continue
        for number, line in enumerate(open(os.path.join(root, path), encoding="utf-8", errors="replace"), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target.startswith("host/"):
                faults.append(f"{path}:{number}: includes {target}: nothing in proof/ includes host/")
                continue
            other = layer_of(layers, target)
            if other is None:
                faults.append(f"{path}:{number}: includes {target}, which no layer holds")
            elif other is not own and other.name not in own.allowed:
                faults.append(f"{path}:{number}: {own.name} may not include {other.name} ({target})")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    print(f"include rules: {len(faults)} offending include(s)" if faults else "include rules: every include allowed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
