#!/bin/sh
# Counts the translation units of a built tree that include HEADER (directly or through other headers),
# from the dependencies ninja recorded while compiling: a re-measurable figure for build-time work.
#   tools/count_header_users.sh [-l] HEADER [BUILD]     e.g. tools/count_header_users.sh nlohmann/json.hpp
# HEADER matches the end of an included path. -l also lists the users, one source object a line.
# Prints "USERS of TOTAL translation units include HEADER".
set -eu
list=0
if [ "${1:-}" = "-l" ]; then list=1; shift; fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 [-l] HEADER [BUILD]" >&2
    exit 2
fi
header=$1
build=${2:-build}
if [ ! -f "$build/build.ninja" ]; then
    echo "$0: $build/build.ninja not found (configure and build with -G Ninja first)" >&2
    exit 2
fi
ninja -C "$build" -t deps | awk -v header="/$header" -v list="$list" '
    # An object line: "path.o: #deps N, deps mtime M (VALID)"; its dependencies follow, indented.
    /^[^ ].*\.o: #deps/ { obj = $1; sub(/:$/, "", obj); total++; next }
    /^    / && obj != "" {
        dep = $1
        if (!(obj in hit) && length(dep) >= length(header) && substr(dep, length(dep) - length(header) + 1) == header) {
            hit[obj] = 1; users++
            if (list) print obj
        }
        next
    }
    END {
        if (total == 0) { print "no compiled objects recorded (build the tree first)" > "/dev/stderr"; exit 1 }
        printf "%d of %d translation units include %s\n", users, total, substr(header, 2)
    }'
