#!/usr/bin/env bash
# The kill test: a saving process (prefs_writer) killed with SIGKILL at random moments, again and again, on
# one store. After each kill the checker opens the store: it must hold every save the writer reported as
# returned (and at most the one after it), whole, and never be taken for damaged. Every other run starts on
# no store at all and is killed within its first 5 ms, so that many kills land while a new store is made.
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
fresh=0         # runs begun on no store
opening=0       # ... killed while the store was being made (the file there, the open not returned)
start=$SECONDS
for ((k = 1; k <= kills; k++)); do
    new=$((k % 2 == 0))
    if ((new)); then
        rm -f "$db" "$db-wal" "$db-shm" "$db-journal"
        held=0
        fresh=$((fresh + 1))
        # 0.5 to 4.4 ms: a new store is made about 1 to 3 ms after the start.
        pause="0.00$(printf '%02d' $((5 + RANDOM % 40)))"
    else
        # A random moment in the first 30 ms: before the first save, during one, between two.
        pause="0.0$(printf '%02d' $((RANDOM % 30)))"
    fi
    # Emptied first: a kill can come before the shell has even opened them for the writer.
    : >"$dir/out"
    : >"$dir/err"
    "$writer" "$db" $((held + 1)) >"$dir/out" 2>"$dir/err" &
    pid=$!
    sleep "$pause"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if grep -q . "$dir/err"; then
        echo "kill_test: the writer complained before kill $k:" >&2
        cat "$dir/err" >&2
        exit 1
    fi
    if ((new)) && [ -e "$db" ] && ! grep -qx open "$dir/out"; then opening=$((opening + 1)); fi
    grep -vx open "$dir/out" >"$dir/saves" || true
    last=$(tail -n 1 "$dir/saves")
    last=${last:-$held}
    returned=$((returned + $(wc -l <"$dir/saves")))
    if ! now=$("$writer" --check "$db" "$last"); then
        echo "kill_test: after kill $k (last save reported: $last) the store fails its check" >&2
        exit 1
    fi
    [ "$now" -gt "$last" ] && inflight=$((inflight + 1))
    held=$now
done
echo "kill test: $kills kills ($fresh on a new store, $opening of them while it was being made)," \
     "$returned saves returned, $inflight kills caught a save between its commit and its report;" \
     "0 lost, 0 corrupt, 0 moved aside ($((SECONDS - start)) s)"
