#!/usr/bin/env bash
# The runner built for node (build-web/beamduo-sim.js) plays the first autoplay levels as the native one
# does: the same level lines (kills, lives, earnings, frames, game time; the wall clock aside), and says how
# far the per-frame traces agree (Bullet's results may drift in the last bits once bodies touch).
#   tests/web/runner_compare.sh NATIVE_BUILD WEB_BUILD [LEVELS]
set -euo pipefail
native=${1:?usage: runner_compare.sh NATIVE_BUILD WEB_BUILD [LEVELS]}
web=${2:?usage: runner_compare.sh NATIVE_BUILD WEB_BUILD [LEVELS]}
levels=${3:-2}
cd "$(dirname "$0")/../.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
assets=$PWD/assets
# emscripten's output under node 18 and later: its own file reading, not node's fetch.
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} node --no-experimental-fetch "$web/beamduo-sim.js" --assets "$assets" \
  --autoplay --levels "$levels" --json --trace "$out/web.trace" >"$out/web.json"
"$native/beamduo-sim" --assets "$assets" --autoplay --levels "$levels" --json --trace "$out/native.trace" >"$out/native.json"
strip() { sed -E 's/"wallMs":[0-9.]+,?//' "$1"; }
if ! diff <(strip "$out/native.json") <(strip "$out/web.json"); then
  echo "runner_compare: the levels differ between native (<) and wasm (>)"
  exit 1
fi
total=$(wc -l <"$out/native.trace")
same=$(paste -d '\n' "$out/native.trace" "$out/web.trace" | paste - - -d '\t' | awk -F'\t' '$1 == $2' | wc -l)
first=$({ cmp "$out/native.trace" "$out/web.trace" 2>/dev/null || true; } | sed -nE "s/.*line ([0-9]+).*/\1/p")
# The largest difference between two numbers at the same place of a line that differs.
drift=$(python3 - "$out/native.trace" "$out/web.trace" <<'PY'
import json, sys
def nums(v, path=''):
    if isinstance(v, bool) or v is None: return
    if isinstance(v, (int, float)): yield path, float(v)
    elif isinstance(v, dict):
        for k, x in v.items(): yield from nums(x, path + '/' + k)
    elif isinstance(v, list):
        for i, x in enumerate(v): yield from nums(x, path + '/' + str(i))
worst, where = 0.0, ''
for a, b in zip(open(sys.argv[1]), open(sys.argv[2])):
    if a == b: continue
    na, nb = dict(nums(json.loads(a))), dict(nums(json.loads(b)))
    for k in na.keys() & nb.keys():
        if abs(na[k] - nb[k]) > worst: worst, where = abs(na[k] - nb[k]), k
print(f'{worst:.3g} (at {where})' if where else '0')
PY
)
echo "runner_compare: $levels levels alike ($(tr -d '\n' <"$out/native.json" | grep -o '"won":true' | wc -l) won);" \
  "trace lines byte-identical: $same of $total${first:+ (first difference at frame $((first - 1)))};" \
  "largest difference of a traced number: $drift"
