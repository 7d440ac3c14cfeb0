#!/usr/bin/env python3
"""Fails when the project's own files include each other in a circle.

    scripts/check-includes.py [DIR...]   (default: the repository's mapforge and hubserve)

Every C/C++ file under the folders is read for #include "..." lines. A header and the
source file of the same name in the same folder count as one unit (the header declares what
the source defines), so a.cpp including b.h while b.cpp includes a.h is a circle even
though no header includes the other. Prints each circle with the lines that make
it and exits 1; exits 0 when there is none. Needs no build: it reads the folders as they are,
so files can be moved or added without telling it.

A quoted name is looked up as the compiler does, first beside the including file, then as a
path below any scanned folder (the build's include folders are folders of the project);
names that match no file of the project (generated or system headers) are left out. Where
one name matches several files equally well, every one of them counts.
"""
import os
import re
import sys
from collections import defaultdict

SOURCE_EXTS = {".c", ".cc", ".cpp", ".cxx"}
HEADER_EXTS = {".h", ".hh", ".hpp", ".hxx", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SKIP_DIRS = {".git", "__pycache__"}


def scan(tops):
    """Relative paths (with '/') of the C/C++ files below the given folders."""
    files = []
    for top in tops:
        if not os.path.isdir(top):
            sys.exit(f"check-includes: {top}: no such folder")
        for root, dirs, names in os.walk(top):
            dirs[:] = sorted(d for d in dirs
                             if d not in SKIP_DIRS and d != "build" and not d.startswith("build-"))
            for n in sorted(names):
                if os.path.splitext(n)[1] in SOURCE_EXTS | HEADER_EXTS:
                    files.append(os.path.normpath(os.path.join(root, n)).replace(os.sep, "/"))
    return files


def unit_of(path):
    return os.path.splitext(path)[0]


def resolver(files, tops):
    by_suffix = defaultdict(list)
    for f in files:
        parts = f.split("/")
        for i in range(len(parts)):
            by_suffix["/".join(parts[i:])].append(f)
    fileset = set(files)
    top_of = {f: next(t for t in tops if f == t or f.startswith(t.rstrip("/") + "/")) for f in files}

    def common(a, b):
        n = 0
        for x, y in zip(a.split("/")[:-1], b.split("/")[:-1]):
            if x != y:
                break
            n += 1
        return n

    def resolve(includer, name):
        beside = os.path.normpath(os.path.join(os.path.dirname(includer), name)).replace(os.sep, "/")
        if beside in fileset:
            return [beside]
        found = by_suffix.get(os.path.normpath(name).replace(os.sep, "/"), [])
        # Programs that share no code keep to their own folder first; then the nearest wins.
        same_top = [f for f in found if top_of[f] == top_of[includer]]
        found = same_top or found
        if not found:
            return []
        best = max(common(includer, f) for f in found)
        return [f for f in found if common(includer, f) == best]

    return resolve


def strongly_connected(graph):
    """Tarjan's algorithm, without recursion; components of more than one unit."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph[nxt]))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    n = stack.pop()
                    on_stack.discard(n)
                    comp.append(n)
                    if n == node:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))
    return out


def shortest_cycle(graph, members, start):
    """Units of one shortest circle through start, staying inside the component."""
    inside = set(members)
    prev = {start: None}
    queue = [start]
    for node in queue:
        for nxt in sorted(graph[node]):
            if nxt == start:
                path = [node]
                while prev[path[-1]] is not None:
                    path.append(prev[path[-1]])
                return path[::-1] + [start]
            if nxt in inside and nxt not in prev:
                prev[nxt] = node
                queue.append(nxt)
    return [start]


def main(argv):
    if not argv:
        os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
        argv = ["mapforge", "hubserve"]
    tops = [os.path.normpath(t).replace(os.sep, "/") for t in argv]
    files = scan(tops)
    resolve = resolver(files, tops)
    graph = defaultdict(set)
    why = defaultdict(list)  # (unit, unit) -> "file:line includes name"
    for f in files:
        graph[unit_of(f)]
        with open(f, encoding="utf-8", errors="replace") as src:
            for lineno, line in enumerate(src, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                for target in resolve(f, m.group(1)):
                    a, b = unit_of(f), unit_of(target)
                    if a != b:
                        graph[a].add(b)
                        why[(a, b)].append(f'{f}:{lineno}: #include "{m.group(1)}"')
    cycles = strongly_connected(graph)
    if not cycles:
        print(f"check-includes: {len(files)} files, {len(graph)} units under "
              f"{' '.join(tops)}: no include cycles")
        return 0
    for comp in cycles:
        # The shortest circle through each unit of the component, each circle once.
        seen = set()
        for start in comp:
            path = shortest_cycle(graph, comp, start)
            key = frozenset(zip(path, path[1:]))
            if key in seen:
                continue
            seen.add(key)
            print("include cycle: " + " -> ".join(path))
            for a, b in zip(path, path[1:]):
                for w in why[(a, b)]:
                    print("    " + w)
    print(f"check-includes: {len(cycles)} group(s) of units include each other in a circle")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
