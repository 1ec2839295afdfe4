#!/usr/bin/env python3
"""Finds include cycles among the headers of a source tree.

usage: check_include_cycles.py SRC_DIR

A header that reaches itself through its `#include "..."` lines compiles only by the accident of its include
guard and of who is included first. Each cycle is printed once, as `PATH:LINE: ...` at the include of its
first header (in name order) that starts it, followed by the whole ring. Includes are resolved against
SRC_DIR, then against the including file's folder; anything else (outside libraries) is left alone. The
status is 1 when there is a cycle, 2 when the tree cannot be read.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
HEADER_SUFFIXES = ('.h', '.hpp', '.inl')


def read_graph(src):
    edges = {}  # header -> [(included header, line)]
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(HEADER_SUFFIXES):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, '/')
            here = os.path.dirname(rel)
            out = []
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    for candidate in (target, os.path.normpath(os.path.join(here, target)).replace(os.sep, '/')):
                        if os.path.isfile(os.path.join(src, candidate)):
                            out.append((candidate, number))
                            break
            edges[rel] = out
    return edges


def strongly_connected(edges):
    # Tarjan's algorithm, iterative so a deep chain of headers cannot exhaust the stack.
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, 0)]
        while work:
            node, i = work.pop()
            if i == 0:
                index[node] = low[node] = counter
                counter += 1
                stack.append(node)
                on_stack.add(node)
            nexts = [t for t, _ in edges.get(node, []) if t in edges]
            if i < len(nexts):
                work.append((node, i + 1))
                nxt = nexts[i]
                if nxt not in index:
                    work.append((nxt, 0))
                elif nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
                continue
            if low[node] == index[node]:
                group = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    group.append(top)
                    if top == node:
                        break
                groups.append(sorted(group))
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
    return groups


def ring(edges, group):
    """The shortest way round from the group's first header back to it, as (header, line) steps."""
    first = group[0]
    members = set(group)
    previous = {first: None}
    frontier = [first]
    while frontier:
        following = []
        for node in frontier:
            for target, line in edges[node]:
                if target == first:
                    steps = [(node, target, line)]
                    while previous[node] is not None:
                        node, via = previous[node]
                        steps.append((node, steps[-1][0], via))
                    return list(reversed(steps))
                if target in members and target not in previous:
                    previous[target] = (node, line)
                    following.append(target)
        frontier = following
    return []


def check(src):
    if not os.path.isdir(src):
        print(f'check_include_cycles: {src}: not a folder', file=sys.stderr)
        sys.exit(2)
    edges = read_graph(src)
    shown_root = os.path.basename(os.path.normpath(src))
    faults = []
    for group in sorted(strongly_connected(edges)):
        self_loop = any(t == group[0] for t, _ in edges[group[0]])
        if len(group) == 1 and not self_loop:
            continue
        steps = ring(edges, group)
        header, target, line = steps[0]
        path = ' -> '.join([s[0] for s in steps] + [steps[0][0]])
        faults.append(f'{shown_root}/{header}:{line}: #include "{target}" starts an include cycle: {path}')
    return faults


def main():
    if len(sys.argv) != 2:
        print('usage: check_include_cycles.py SRC_DIR', file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include cycle(s) in {sys.argv[1]}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
