#!/usr/bin/env bash
# The soak: the autoplay plays many levels on many seeds in the sanitizer build (ASan + UBSan +
# LeakSanitizer) with --check, and the figures are printed: levels, frames, sanitizer reports, broken
# invariants, other failures. Exit 0 only when all three counts are 0.
#
#   tools/soak.sh [--levels 300] [--seeds 30] [--jobs 4] [--build build-asan] [--skill expert] [--keep DIR]
#
# The levels are shared out over the seeds (seed 1, 2, ...), each seed one run of the runner playing its
# share from level 1 on. Build the sanitizer runner first: make asan (or its cmake line).
set -euo pipefail
cd "$(dirname "$0")/.."

levels=300
seeds=30
jobs=4
build=build-asan
keep=""
skill=expert
while [ $# -gt 0 ]; do
    case "$1" in
        --levels) levels=$2; shift 2 ;;
        --seeds) seeds=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        --skill) skill=$2; shift 2 ;;
        -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
        *) echo "soak.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
    esac
done
for n in "$levels" "$seeds" "$jobs"; do
    [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "soak.sh: '$n' is not a positive whole number" >&2; exit 2; }
done
sim="$build/beamduo-sim"
[ -x "$sim" ] || { echo "soak.sh: no $sim; build the sanitizer runner first (make asan)" >&2; exit 2; }

out=${keep:-$(mktemp -d)}
mkdir -p "$out"
[ -n "$keep" ] || trap 'rm -rf "$out"' EXIT

# The sanitizer build makes every report fatal, so a run ends at its first one (a leak report comes at the
# exit); the runs of the other seeds go on.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=report_objects=0

per=$(( (levels + seeds - 1) / seeds ))
start=$(date +%s)
echo "soak: $levels levels over $seeds seeds ($per each) by the $skill player with $sim, $jobs at a time"
run_one() {
    local seed=$1 n=$2 sim=$3 out=$4 skill=$5
    local rc=0
    "$sim" --autoplay --skill "$skill" --json --check --seed "$seed" --levels "$n" >"$out/$seed.out" \
        2>"$out/$seed.err" || rc=$?
    echo "$rc" >"$out/$seed.rc"
}
export -f run_one
left=$levels
for seed in $(seq 1 "$seeds"); do
    n=$(( left < per ? left : per ))
    [ "$n" -gt 0 ] || break
    left=$(( left - n ))
    echo "$seed $n"
done | xargs -P "$jobs" -n 2 bash -c 'run_one "$1" "$2" "'"$sim"'" "'"$out"'" "'"$skill"'"' _

played=0 frames=0 won=0 reports=0 broken=0 other=0 runs=0
for rc_file in "$out"/*.rc; do
    seed=$(basename "$rc_file" .rc)
    rc=$(cat "$rc_file")
    runs=$((runs + 1))
    n=$(grep -c '"level":' "$out/$seed.out" || true)
    played=$((played + n))
    won=$((won + $(grep -c '"won":true' "$out/$seed.out" || true)))
    f=$(grep -o '"frames":[0-9]*' "$out/$seed.out" | awk -F: '{ s += $2 } END { print s + 0 }')
    frames=$((frames + f))
    r=$(grep -c 'ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:' "$out/$seed.err" || true)
    b=$(grep -c 'broken invariant' "$out/$seed.err" || true)
    reports=$((reports + r))
    broken=$((broken + b))
    if [ "$r" -gt 0 ] || [ "$b" -gt 0 ]; then
        echo "--- seed $seed (exit $rc):"
        grep -m5 'ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|runtime error:\|broken invariant' "$out/$seed.err"
    elif [ "$rc" != 0 ]; then
        other=$((other + 1))
        echo "--- seed $seed (exit $rc): $(tail -1 "$out/$seed.err")"
    fi
done
wall=$(( $(date +%s) - start ))
echo "soak: $played levels played ($won won) in $runs runs, $frames frames, ${wall} s wall"
echo "soak: $reports sanitizer reports, $broken broken invariants, $other other failures"
[ "$reports" -eq 0 ] && [ "$broken" -eq 0 ] && [ "$other" -eq 0 ] && [ "$played" -eq "$levels" ]
