#!/usr/bin/env bash
# Writes bench/RESULTS.md from one run of the performance figures: the game frame against the raw libraries,
# a played level (speed and allocations), the headless runner as a whole process (boot, a whole level, peak
# memory), the desktop frame rate at the busiest moment, nlohmann/json's reach, and optionally the clean
# build's CPU time against an older revision.
#
#   tools/bench_report.sh [--build-dir DIR] [--out FILE] [--runs N] [--baseline REV] [--jobs N]
#
# --baseline REV also builds REV and the working tree from clean in temporary folders (about 8 CPU-minutes
# each) and reports both builds' CPU time. Needs a built tree (cmake --build DIR) and python3.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
out="$root/bench/RESULTS.md"
runs=11
baseline=""
jobs=4
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$(cd "$2" && pwd); shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --baseline) baseline="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) echo "bench_report.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
for tool in python3 /usr/bin/time; do  # time: the clean builds' CPU
  command -v "$tool" >/dev/null || { echo "bench_report.sh: $tool is needed" >&2; exit 2; }
done
for exe in bench_level bench_played_level beamduo-sim; do
  [ -x "$build/$exe" ] || { echo "bench_report.sh: $build/$exe is missing (build first)" >&2; exit 2; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }
loadStart=$(load)
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
cores=$(nproc)
memory=$(free -g | awk '/^Mem:/ {print $2 " GiB"}')

echo "frame against the raw libraries ..." >&2
"$build/bench_level" --benchmark_filter=BM_FrameVsRawLibraries --benchmark_min_time=1 \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json \
  >"$tmp/raw.json" 2>/dev/null
echo "played level ..." >&2
"$build/bench_played_level" --benchmark_format=json >"$tmp/played.json" 2>/dev/null

echo "headless runner as a process ..." >&2
printf 'until MENU within 600\n' >"$tmp/menu.txt"
measure() {  # name script: N runs of the runner, one line each: wall user sys peakKiB
  local name=$1 script=$2
  "$build/beamduo-sim" --assets "$root/assets" "$script" >/dev/null  # warm the file cache
  for _ in $(seq "$runs"); do
    # /usr/bin/time reads wall time in 10 ms steps, as coarse as the boot itself: the child's own clock and
    # rusage (wait4) give microseconds.
    python3 - "$build/beamduo-sim" --assets "$root/assets" "$script" >>"$tmp/$name.times" <<'PY'
import os, subprocess, sys, time
start = time.perf_counter()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
wall = time.perf_counter() - start
if os.waitstatus_to_exitcode(status) != 0:
    sys.exit("bench_report.sh: %s failed" % " ".join(sys.argv[1:]))
print("%.6f %.6f %.6f %d" % (wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss))
PY
  done
}
measure menu "$tmp/menu.txt"
measure level "$root/tests/scenarios/level_win.txt"
levelFrames=$("$build/beamduo-sim" --assets "$root/assets" "$root/tests/scenarios/level_win.txt" | sed -n 's/^ran \([0-9]*\) frames$/\1/p')
sdlLibs=$(ldd "$build/beamduo-sim" | grep -ci sdl || true)
sharedLibs=$(ldd "$build/beamduo-sim" | wc -l)

echo "desktop frame rate ..." >&2
render="not measured (no bench_render or xvfb-run)"
if [ -x "$build/bench_render" ] && command -v xvfb-run >/dev/null; then
  if xvfb-run -a -s '-screen 0 1280x1024x24' "$build/bench_render" --benchmark_filter=BM_FrameHeaviestLevel \
    --benchmark_format=json >"$tmp/render.json" 2>/dev/null; then
    render=$(python3 -c '
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
print("; ".join("%.0f fps (%s)" % (b["fps"], b.get("label", "")) for b in runs))' "$tmp/render.json")
  fi
fi

echo "json reach ..." >&2
jsonTus=$(ninja -C "$build" -t deps 2>/dev/null | python3 -c '
import sys
count, total, current, hit = 0, 0, None, False
for line in sys.stdin:
    if line and not line[0].isspace():
        if current is not None:
            count += hit
        current, hit = line, False
        total += 1
    elif "nlohmann/json.hpp" in line:
        hit = True
if current is not None:
    count += hit
print(count, total)')

build_cpu() {  # rev-or-empty dir: clean configure and build, answers "user sys" seconds
  local rev=$1 dir=$2 src="$root"
  if [ -n "$rev" ]; then
    git -C "$root" worktree add -q --detach "$dir/src" "$rev"
    src="$dir/src"
  else
    mkdir -p "$dir/src" && git -C "$root" ls-files -z | (cd "$root" && xargs -0 cp --parents -t "$dir/src")
    src="$dir/src"
  fi
  cmake -S "$src" -B "$dir/build" -G Ninja >/dev/null
  /usr/bin/time -f '%U %S' -o "$dir/time" cmake --build "$dir/build" -j"$jobs" >/dev/null
  cat "$dir/time"
  [ -n "$rev" ] && git -C "$root" worktree remove --force "$dir/src"
  rm -rf "$dir/build"
}
buildLine=""
if [ -n "$baseline" ]; then
  echo "clean builds (baseline $baseline, then this tree) at -j$jobs ..." >&2
  before=$(build_cpu "$baseline" "$tmp/before")
  after=$(build_cpu "" "$tmp/after")
  buildLine=$(python3 -c '
import sys
bu, bs, au, as_ = map(float, sys.argv[1:5])
ratio = (au + as_) / (bu + bs)
change = "%.0f %% less" % (100 * (1 - ratio)) if ratio <= 1 else "%.0f %% more" % (100 * (ratio - 1))
print("| clean build CPU time (-j%s), %s | %.0f s user + %.0f s sys = %.0f s | %.0f s user + %.0f s sys = %.0f s | %.2f (%s) |" % (
    sys.argv[5], sys.argv[6], bu, bs, bu + bs, au, as_, au + as_, ratio, change))
' $before $after "$jobs" "$baseline")
fi
loadEnd=$(load)

python3 - "$tmp" "$out" <<EOF
import json, statistics, sys
tmp, out = sys.argv[1], sys.argv[2]
raw = {b["name"]: b for b in json.load(open(tmp + "/raw.json"))["benchmarks"]}
played = json.load(open(tmp + "/played.json"))["benchmarks"][0]
def times(name):
    rows = [list(map(float, l.split())) for l in open(tmp + "/" + name + ".times") if l.strip()]
    wall = statistics.median(r[0] for r in rows)
    cpu = statistics.median(r[1] + r[2] for r in rows)
    peak = statistics.median(r[3] for r in rows) / 1024
    return wall, cpu, peak, min(r[0] for r in rows), max(r[0] for r in rows)
mw, mc, mp, mlo, mhi = times("menu")
lw, lc, lp, llo, lhi = times("level")
levelSeconds = int("$levelFrames") / 60
jt = "$jsonTus".split()
L = []
L.append("# Performance results")
L.append("")
L.append("Written by \`tools/bench_report.sh\` from one run; rerun it to refresh. Machine: $cores cores ($cpu), "
         "$memory; load average $loadStart at the start, $loadEnd at the end (other builds and tests were "
         "running: read the ratios, which are measured side by side in one process, before the absolute times).")
L.append("")
L.append("## The game frame against the raw libraries")
L.append("")
L.append("\`BM_FrameVsRawLibraries\` (bench/level.cpp): the heaviest stage with N enemies and 15 pick-ups on the "
         "board, each game frame timed interleaved with a raw Detour crowd of the same agents on the same mesh "
         "and a raw Bullet world of the same bodies with stock filtering; the median of 5 repetitions. One thread: "
         "the frame runs on one core.")
L.append("")
L.append("| enemies | game frame | raw work | vs_raw (goal <= 1.3 at 45) | share of 16.7 ms (goal <= 1.5 %) | pairs: game / raw |")
L.append("|---|---|---|---|---|---|")
for n in (5, 15, 45):
    b = raw.get("BM_FrameVsRawLibraries/%d/manual_time_median" % n)
    if not b: continue
    L.append("| %d | %.0f us | %.0f us | %.2f | %.2f %% | %d / %d |" % (n, b["frame us"], b["raw us"], b["vs_raw"],
             b["of 16.7ms %"], b["pairs"], b["raw pairs"]))
L.append("")
L.append("## A played level")
L.append("")
L.append("\`BM_PlayedLevel\` (bench/played_level.cpp): tests/scenarios/level_win.txt through the session, boot "
         "to the next menu, in one process.")
L.append("")
L.append("| figure | value | goal |")
L.append("|---|---|---|")
L.append("| times real time, boot included, in process | %.0f x | >= 600 x |" % played["x real time"])
L.append("| frames in play / of them allocating | %d / %d | 0 allocating |" % (played["frames in play"], played["allocating frames"]))
L.append("| heap allocations in play (per frame in play) | %d (%.2f) | 0 |" % (played["allocs in play"], played["allocs/frame in play"]))
L.append("")
L.append("## The headless runner as a process")
L.append("")
L.append("\`beamduo-sim\`, median of $runs runs each, timed by the child's clock and rusage (wall min-max in brackets); it links "
         "$sharedLibs shared libraries, $sdlLibs of them SDL's.")
L.append("")
L.append("| run | wall, median (min-max) | CPU | peak memory | goal |")
L.append("|---|---|---|---|---|")
L.append("| boot to MENU | %.1f ms (%.1f-%.1f) | %.1f ms | %.1f MiB | <= 35 ms, <= 32 MB |" % (mw*1e3, mlo*1e3, mhi*1e3, mc*1e3, mp))
L.append("| the won level, boot included (%.1f s of play) | %.0f ms (%.0f-%.0f) = %.0f x real time (fastest run %.0f x) | %.0f ms = %.0f x | %.1f MiB | >= 600 x |" % (
    levelSeconds, lw*1e3, llo*1e3, lhi*1e3, levelSeconds / lw, levelSeconds / llo, lc*1e3, levelSeconds / lc, lp))
L.append("")
L.append("## Desktop")
L.append("")
L.append("\`BM_FrameHeaviestLevel\` (bench/render.cpp) at 540x960 under Xvfb, by samples a pixel: $render; goal >= 60 fps.")
L.append("The window multisamples with 2 until frames miss 60 a second for two seconds running, then draws without (\`--samples\` fixes it).")
L.append("")
# The browser build's section (tools/web_report.sh writes it) is kept from the last run that made it.
try:
    L.append(open("$root/build-web/web-results.md").read().strip())
    L.append("")
except OSError:
    pass
L.append("## Build")
L.append("")
if len(jt) == 2:
    L.append("nlohmann/json.hpp reaches %s of %s compiled objects (goal <= 20)." % (jt[0], jt[1]))
    L.append("")
if """$buildLine""":
    L.append("| figure | before | after | after / before |")
    L.append("|---|---|---|---|")
    L.append("""$buildLine""")
else:
    L.append("Clean build CPU time: not measured in this run (give --baseline REV).")
open(out, "w").write("\n".join(L) + "\n")
EOF
echo "wrote $out" >&2
