#!/usr/bin/env python3
"""Holds a document's file paths to the tree: every path it names in `backticks` exists.

usage: check_doc_paths.py ROOT DOC...

A path is a backticked name under one of the tree's top folders (src/, tests/, tools/, ...) or one of its
top files (CMakeLists.txt, README.md, ...). `a/b.h/.cpp` names a.h and a.cpp, `NN` stands for any digits
(`Stage_NN.json`), and a path followed by "(new)" is one a walkthrough tells the reader to make, so it need
not exist. Each missing path is printed as `DOC:LINE: ...`; the status is 1 when there is any, 2 when a
document cannot be read.
"""
import glob
import os
import re
import sys

TOP_FOLDERS = ('src/', 'tests/', 'tools/', 'assets/', 'docs/', 'bench/', 'fuzz/', 'cmake/', 'packaging/', '.ci/')
TOP_FILES = ('CMakeLists.txt', 'Makefile', 'README.md', '.clang-format')
TICKED = re.compile(r'`([^`\s]+)`(\s*\(new\))?')


def expand(path):
    """The paths one name stands for: a.h/.cpp is two, NN any digits."""
    names = [path]
    m = re.fullmatch(r'(.*)\.(\w+)/\.(\w+)', path)
    if m:
        names = [f'{m.group(1)}.{m.group(2)}', f'{m.group(1)}.{m.group(3)}']
    return [n.replace('NN', '[0-9]*') for n in names]


def exists(root, name):
    pattern = os.path.join(root, name.rstrip('/'))
    return bool(glob.glob(pattern)) if any(c in name for c in '*?[') else os.path.exists(pattern)


def check(root, doc):
    try:
        with open(doc, encoding='utf-8') as f:
            lines = f.read().splitlines()
    except OSError as e:
        print(f'check_doc_paths: {doc}: {e.strerror}', file=sys.stderr)
        sys.exit(2)
    missing = 0
    for number, line in enumerate(lines, 1):
        for m in TICKED.finditer(line):
            path, new = m.group(1), m.group(2)
            if new or not (path.startswith(TOP_FOLDERS) or path in TOP_FILES):
                continue
            for name in expand(path):
                if not exists(root, name):
                    print(f'{doc}:{number}: `{path}` names {name}, which does not exist')
                    missing += 1
    return missing


def main():
    if len(sys.argv) < 3:
        print(__doc__.split('\n\n')[1], file=sys.stderr)
        sys.exit(2)
    root = sys.argv[1]
    missing = sum(check(root, doc) for doc in sys.argv[2:])
    sys.exit(1 if missing else 0)


if __name__ == '__main__':
    main()
