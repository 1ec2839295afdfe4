#!/bin/sh
# Holds the C++ sources to .clang-format, as clang-format 14 (the version the file is tuned to) reads it.
#
# usage: tools/check_format.sh [--fix] [FILE...]
# Without files: every tracked C++ source (src, tests, bench, fuzz, tools; not tests/fixtures). Each file
# that the format would change is named with the size of the change; the status is 1 when there is any, 2
# when clang-format 14 is missing. --fix rewrites the files instead.
set -eu
cd "$(dirname "$0")/.."
fix=0
if [ "${1:-}" = "--fix" ]; then fix=1; shift; fi
CF=$(command -v clang-format-14 || true)
if [ -z "$CF" ]; then
  echo "check_format: clang-format-14 is missing (apt-get install clang-format-14, or tools/deps.sh)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  files=$(printf '%s\n' "$@")
else
  files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
            'fuzz/*.cpp' 'fuzz/*.h' 'tools/*.cpp' | grep -v '^tests/fixtures/')
fi
bad=0
for f in $files; do
  if [ "$fix" = 1 ]; then
    "$CF" -i --style=file "$f"
    continue
  fi
  changed=$("$CF" --style=file "$f" | diff "$f" - | grep -c '^[<>]' || true)
  if [ "$changed" -gt 0 ]; then
    echo "$f: $changed line(s) differ from .clang-format (tools/check_format.sh --fix $f)"
    bad=$((bad + 1))
  fi
done
if [ "$bad" -gt 0 ]; then
  echo "check_format: $bad file(s) not formatted" >&2
  exit 1
fi
