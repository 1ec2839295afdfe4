#!/usr/bin/env python3
"""Holds the #include lines of a source tree to the written layering (tools/layers.txt).

usage: check_layers.py LAYERS_FILE SRC_DIR

Every `#include "a/b.h"` in SRC_DIR/FOLDER/... must name a folder that FOLDER may include, and every
`#include <...>` of an outside library listed in the layers file must sit where that file allows it. Each
wrong arrow is printed as `PATH:LINE: ...` naming the include; the status is 1 when there is any, 2 when the
layers file cannot be read, is malformed or reaches up, or the tree cannot be read.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inl')


def fail_usage(message):
    print(f'check_layers: {message}', file=sys.stderr)
    sys.exit(2)


def read_layers(path):
    allowed = {}  # folder -> folders it may include
    outside = []  # (prefix, [places])
    try:
        with open(path, encoding='utf-8') as f:
            lines = f.read().splitlines()
    except OSError as e:
        fail_usage(f'{path}: {e.strerror}')
    for number, raw in enumerate(lines, 1):
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue
        if line.startswith('<'):
            m = re.fullmatch(r'<([^>\s]+)>\s+(.+)', line)
            if not m:
                fail_usage(f'{path}:{number}: expected "<PREFIX> WHERE...", got "{raw}"')
            places = m.group(2).split()
            for place in places:
                if place != '*.cpp' and place.removesuffix('/*.cpp') not in allowed:
                    fail_usage(f'{path}:{number}: "{place}" is neither *.cpp nor a folder (or its /*.cpp) '
                               'of an earlier line')
            outside.append((m.group(1), places))
            continue
        names, colon, rest = line.partition(':')
        group = names.split()
        if not colon or not group or not all(re.fullmatch(r'[A-Za-z0-9_]+', g) for g in group):
            fail_usage(f'{path}:{number}: expected "FOLDER...: FOLDERS...", got "{raw}"')
        below = rest.split()
        for other in below:
            # Lowest first: a folder may only reach down, so the file cannot describe a cycle by accident.
            if other not in allowed:
                fail_usage(f'{path}:{number}: "{other}" is not a folder of an earlier line')
        for folder in group:
            if folder in allowed:
                fail_usage(f'{path}:{number}: folder "{folder}" is given twice')
            allowed[folder] = set(below) | set(group)
    return allowed, outside


def place_allows(place, folder, is_source):
    if place == '*.cpp':
        return is_source
    if place.endswith('/*.cpp'):
        return is_source and place[:-len('/*.cpp')] == folder
    return place == folder


def check(layers_path, src):
    allowed, outside = read_layers(layers_path)
    if not os.path.isdir(src):
        fail_usage(f'{src}: not a folder')
    faults = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            folder = rel.split(os.sep, 1)[0]
            shown = os.path.join(os.path.basename(os.path.normpath(src)), rel)
            if folder not in allowed or os.sep not in rel:
                faults.append(f'{shown}:1: folder "{folder}" has no place in {layers_path}')
                continue
            is_source = not name.endswith(('.h', '.hpp', '.inl'))
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    if kind == '"':
                        to = target.split('/', 1)[0] if '/' in target else folder
                        if to in allowed and to not in allowed[folder]:
                            faults.append(f'{shown}:{number}: #include "{target}": {folder} may not include {to}')
                        continue
                    for prefix, places in outside:
                        if target.startswith(prefix) and not any(
                                place_allows(p, folder, is_source) for p in places):
                            faults.append(f'{shown}:{number}: #include <{target}>: only {" ".join(places)} may '
                                          f'include <{prefix}...>')
                            break
    return faults


def main():
    if len(sys.argv) != 3:
        fail_usage('usage: check_layers.py LAYERS_FILE SRC_DIR')
    faults = check(sys.argv[1], sys.argv[2])
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) against the layering in {sys.argv[1]}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
