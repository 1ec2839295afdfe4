#!/bin/sh
# Counts the translation units of a built tree that include HEADER (directly or through other headers),
# from the dependencies ninja recorded while compiling: a re-measurable figure for build-time work.
#   tools/count_header_users.sh [-l] [-m MAX] HEADER [BUILD]   e.g. tools/count_header_users.sh nlohmann/json.hpp
# HEADER matches the end of an included path. -l also lists the users, one source object a line; -m MAX
# fails (status 1) when more than MAX sources include it. Prints "USERS of TOTAL translation units include
# HEADER". A header inside a target's precompiled header (cmake/build_speed.cmake) is not seen per source:
# count those in a tree configured with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON.
set -eu
list=0
max=
while [ $# -gt 0 ]; do
    case $1 in
        -l) list=1; shift ;;
        -m)
            [ $# -ge 2 ] || { echo "$0: -m needs a number" >&2; exit 2; }
            max=$2
            shift 2
            ;;
        *) break ;;
    esac
done
case $max in
    '' | *[!0-9]*) [ -z "$max" ] || { echo "$0: -m needs a number, got '$max'" >&2; exit 2; } ;;
esac
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 [-l] [-m MAX] HEADER [BUILD]" >&2
    exit 2
fi
header=$1
build=${2:-build}
if [ ! -f "$build/build.ninja" ]; then
    echo "$0: $build/build.ninja not found (configure and build with -G Ninja first)" >&2
    exit 2
fi
ninja -C "$build" -t deps | awk -v header="/$header" -v list="$list" -v max="$max" '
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
        if (max != "" && users > max + 0) {
            printf "more than %d include %s\n", max, substr(header, 2) > "/dev/stderr"
            exit 1
        }
    }'
