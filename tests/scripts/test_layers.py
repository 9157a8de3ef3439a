#!/usr/bin/env python3
"""Checks every #include of the product against the layer table.

The table lives in the README's developer section (the rows after the line
"| layer | contents |"): each row gives a layer number and the folders
(`core/`) or modules (`files/paths`, i.e. files/paths.h and .cpp; a pattern
such as `arith/nat*`) it holds; a module not named takes its folder's layer.  A file may
include a header of a lower layer, or of its own folder at the same or a
lower layer.  Anything else, an include that cannot be resolved, or a
product folder missing from the table is reported with file and line, and
the test fails.

    test_layers.py [qaldor]          the check (the argument is ignored)
    test_layers.py --graph [root]    the include graph: modules in cycles and
                                     the folder-level dependencies, with the
                                     upward ones marked
"""
import fnmatch
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
NOT_PRODUCT = {"tests", "bench", "cmake", "debian", "packaging"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def product_files(root):
    for d in sorted(os.listdir(root)):
        path = os.path.join(root, d)
        if not os.path.isdir(path) or d.startswith((".", "build")) or d in NOT_PRODUCT:
            continue
        for f in sorted(os.listdir(path)):
            if f.endswith((".h", ".cpp")):
                yield f"{d}/{f}"


def module_of(path):
    return path.rsplit(".", 1)[0]


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield n, m.group(1)


def read_layers(root):
    """{folder or module: layer} from the README's table."""
    layers = {}
    in_table = False
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        for line in f:
            if line.strip().startswith("| layer | contents |"):
                in_table = True
                continue
            if in_table:
                if line.strip().startswith("|---"):
                    continue
                m = re.match(r"^\s*\|\s*(\d+)\s*\|(.*)\|\s*$", line)
                if not m:
                    break
                for name in re.findall(r"`([^`]+)`", m.group(2)):
                    layers[name.rstrip("/")] = int(m.group(1))
    return layers


def layer_of(layers, module):
    for name, layer in layers.items():
        if "/" in name and fnmatch.fnmatchcase(module, name):
            return layer
    return layers.get(module.split("/")[0])


def check(root):
    layers = read_layers(root)
    if not layers:
        return ["README.md: no layer table (a line '| layer | contents |' in the developer section)"]
    problems = []
    files = list(product_files(root))
    known = set(files)
    for path in files:
        own = layer_of(layers, module_of(path))
        folder = path.split("/")[0]
        if own is None:
            problems.append(f"{path}: folder {folder}/ is not in the layer table")
            continue
        for n, target in includes(root, path):
            if target not in known:
                problems.append(f"{path}:{n}: #include \"{target}\" is not a product header")
                continue
            theirs = layer_of(layers, module_of(target))
            same_folder = target.split("/")[0] == folder
            if theirs < own or (same_folder and theirs <= own):
                continue
            problems.append(f"{path}:{n}: #include \"{target}\": layer {own} may not include layer {theirs}")
    return problems


def graph(root):
    layers = read_layers(ROOT)   # the current table, also for an older tree
    edges = defaultdict(set)
    modules = set()
    for path in product_files(root):
        m = module_of(path)
        modules.add(m)
        for _, target in includes(root, path):
            t = module_of(target)
            if t != m:
                edges[m].add(t)
    # Tarjan's strongly connected components.
    index, low, stack, on_stack, cycles = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges[v] & modules):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                cycles.append(sorted(component))

    for v in sorted(modules):
        if v not in index:
            visit(v)
    print(f"modules in cycles: {sum(len(c) for c in cycles)}")
    for c in sorted(cycles, key=len, reverse=True):
        print(f"  {len(c)}: {' '.join(c)}")
    # Folder-level arrows; one is upward when some include behind it goes to
    # a layer that is not lower (module layers, so files/paths counts as its own).
    folders = defaultdict(dict)
    for a, targets in edges.items():
        for b in targets:
            fa, fb = a.split("/")[0], b.split("/")[0]
            if fa == fb or b not in modules:
                continue
            la, lb = layer_of(layers, a), layer_of(layers, b)
            up = la is not None and lb is not None and lb >= la
            folders[fa][fb] = folders[fa].get(fb, False) or up
    upward = 0
    print("folder dependencies (! = upward in the layer table):")
    for fa in sorted(folders, key=lambda f: (layers.get(f, 99), f)):
        marks = []
        for fb in sorted(folders[fa], key=lambda f: (layers.get(f, 99), f)):
            upward += folders[fa][fb]
            marks.append(fb + ("!" if folders[fa][fb] else ""))
        print(f"  {fa} -> {' '.join(marks)}")
    print(f"upward folder dependencies: {upward}")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--graph":
        graph(os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ROOT)
        return 0
    problems = check(ROOT)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layer table (README.md, Developers)")
        return 1
    print("every include points down the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
