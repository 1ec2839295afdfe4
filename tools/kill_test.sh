#!/usr/bin/env bash
# The kill test: a saving process (prefs_writer) killed with SIGKILL at random moments, again and again, on
# one store. After each kill the checker opens the store: it must hold every save the writer reported as
# returned (and at most the one after it), whole, and never be taken for damaged.
#
#   tools/kill_test.sh [BUILD_DIR] [KILLS]     defaults: build, 2000
set -euo pipefail
build=${1:-build}
kills=${2:-2000}
writer="$build/prefs_writer"
[ -x "$writer" ] || { echo "kill_test: no $writer (build first)" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/beamduo-kill.XXXXXX")
trap 'rm -rf "$dir"' EXIT
db="$dir/prefs.db"

held=0          # the newest save in the store, as the checker found it
returned=0      # saves reported as returned, over all runs
inflight=0      # kills after which the store held one save more than was reported
start=$SECONDS
for ((k = 1; k <= kills; k++)); do
    "$writer" "$db" $((held + 1)) >"$dir/out" 2>"$dir/err" &
    pid=$!
    # A random moment in the first 30 ms: before the first save, during one, between two.
    sleep "0.0$(printf '%02d' $((RANDOM % 30)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if grep -q . "$dir/err"; then
        echo "kill_test: the writer complained before kill $k:" >&2
        cat "$dir/err" >&2
        exit 1
    fi
    last=$(tail -n 1 "$dir/out")
    last=${last:-$held}
    returned=$((returned + $(wc -l <"$dir/out")))
    if ! now=$("$writer" --check "$db" "$last"); then
        echo "kill_test: after kill $k (last save reported: $last) the store fails its check" >&2
        exit 1
    fi
    [ "$now" -gt "$last" ] && inflight=$((inflight + 1))
    held=$now
done
echo "kill test: $kills kills, $returned saves returned, $held saves in the store," \
     "$inflight kills caught a save between its commit and its report; 0 lost, 0 corrupt ($((SECONDS - start)) s)"
