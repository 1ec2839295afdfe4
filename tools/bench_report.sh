#!/usr/bin/env bash
# Writes bench/RESULTS.md from one run of the performance figures: the game frame against the raw libraries,
# a played level (speed and allocations), the headless runner as a whole process (boot, a whole level, peak
# memory), the desktop frame rate at the busiest moment, nlohmann/json's reach, and optionally the clean
# build's CPU time against an older revision.
#
#   tools/bench_report.sh [--build-dir DIR] [--out FILE] [--runs N] [--baseline REV] [--jobs N]
#                         [--build-pairs N]
#
# --baseline REV also builds REV and the working tree (its tracked files as they stand) from clean in
# temporary folders, --build-pairs N pairs of them in turn (2 by default: baseline, tree, tree, baseline; 5 to
# 10 CPU-minutes a build), and reports each pair's CPU time and the median ratio. Needs a built tree
# (cmake --build DIR) and python3.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
out="$root/bench/RESULTS.md"
runs=11
baseline=""
jobs=4
buildPairs=2
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$(cd "$2" && pwd); shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --baseline) baseline="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --build-pairs) buildPairs="$2"; shift 2 ;;
    *) echo "bench_report.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
for tool in python3 /usr/bin/time; do  # time: the clean builds' CPU
  command -v "$tool" >/dev/null || { echo "bench_report.sh: $tool is needed" >&2; exit 2; }
done
for exe in bench_level bench_played_level bench_empty_process beamduo-sim; do
  [ -x "$build/$exe" ] || { echo "bench_report.sh: $build/$exe is missing (build first)" >&2; exit 2; }
done

tmp=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$tmp/base-src" 2>/dev/null || true; rm -rf "$tmp"' EXIT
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
# name=command|... : N rounds, each running every command once, the order turned each round so none is
# always first; one line per run in $tmp/name.times: wall user sys peakKiB.
measure() {
  python3 - "$tmp" "$runs" "$@" <<'PY'
import os, subprocess, sys, time
tmp, runs, named = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
commands = [(s.split("=", 1)[0], s.split("=", 1)[1].split("|")) for s in named]
def run(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("bench_report.sh: %s failed" % " ".join(argv))
    return "%.6f %.6f %.6f %d\n" % (wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss)
for _, argv in commands:
    run(argv)  # warm the file cache
for i in range(runs):
    # /usr/bin/time reads wall time in 10 ms steps, as coarse as the boot itself: the child's own clock and
    # rusage (wait4) give microseconds.
    for name, argv in (commands if i % 2 == 0 else commands[::-1]):
        with open(os.path.join(tmp, name + ".times"), "a") as f:
            f.write(run(argv))
PY
}
sim="$build/beamduo-sim|--assets|$root/assets"
measure "menu=$sim|$tmp/menu.txt" "empty=$build/bench_empty_process"
measure "level=$sim|$root/tests/scenarios/level_win.txt"
levelFrames=$("$build/beamduo-sim" --assets "$root/assets" "$root/tests/scenarios/level_win.txt" | sed -n 's/^ran \([0-9]*\) frames$/\1/p')
sdlLibs=$(ldd "$build/beamduo-sim" | grep -ci sdl || true)
sharedLibs=$(ldd "$build/beamduo-sim" | wc -l)
emptyLibs=$(ldd "$build/bench_empty_process" | wc -l)

echo "desktop frame rate ..." >&2
# bench_render's frame at the heaviest moment, in turn with the window's own: the window plays the same script
# to that moment and 600 frames more, uncapped, at the benchmark's 2 samples a pixel, and prints the mean over
# those 600 frames (--report-frames) beside its F3 meter's last half second (--report-fps).
render=""
if [ -x "$build/bench_render" ] && [ -x "$build/beamduo" ] && command -v xvfb-run >/dev/null; then
  cp "$root/bench/heaviest_moment.txt" "$tmp/moment.txt"
  { cat "$tmp/moment.txt"; echo "frames 600"; } >"$tmp/moment_600.txt"
  cat >"$tmp/desktop.py" <<'PY'
import json, re, subprocess, sys
build, assets, tmp = sys.argv[1:4]
level = ["--set-pref", '_data="{\\"level\\":25}"']
def window(w, h):
    run = subprocess.run([build + "/beamduo", "--assets", assets, "--width", str(w), "--height", str(h),
                          "--max-fps", "0", "--samples", "2", "--no-sound", "--report-fps", "--report-frames", "600",
                          *level, "--script", tmp + "/moment_600.txt"],
                         check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    m = re.search(r"^beamduo: fps ([0-9.]+) .*; the last 600 frames: ([0-9.]+) fps", run.stderr, re.M)
    return float(m.group(2)), float(m.group(1))
def bench(w, h):
    out = subprocess.run([build + "/bench_render", "--benchmark_filter=BM_FrameHeaviestLevel/%d/%d/2/" % (w, h),
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"][0]
rows = []
for w, h in ((540, 960), (390, 844)):
    for turn in range(2):
        b = None
        if turn == 1: b = bench(w, h)
        mean, meter = window(w, h)
        if turn == 0: b = bench(w, h)
        rows.append({"size": "%dx%d" % (w, h), "bench": b["fps"], "window": mean, "meter": meter,
                     "own": b["own_allocs_per_frame"], "all": b["all_allocs_per_frame"], "label": b.get("label", ""),
                     "ownInPlay": b["own_allocs_in_play"], "playFrames": b["play_frames"]})
print(json.dumps(rows))
PY
  if xvfb-run -a -s '-screen 0 1280x1024x24' python3 "$tmp/desktop.py" "$build" "$root/assets" "$tmp" \
    >"$tmp/desktop.json" 2>/dev/null; then
    render=ok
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

# The clean builds: the baseline's sources (a detached worktree of REV) and this tree's (its tracked files,
# as they stand), each configured and built from nothing in a fresh folder, in turn: baseline, tree, tree,
# baseline, ... so a change of the machine's load falls on both sides alike. One line per build in
# $tmp/builds: side, user and sys seconds, wall seconds.
build_once() {  # side src: one clean build of src, its times appended to $tmp/builds
  local side=$1 src=$2 dir
  dir=$(mktemp -d "$tmp/build.XXXX")
  cmake -S "$src" -B "$dir" -G Ninja >/dev/null
  /usr/bin/time -f '%U %S %e' -o "$dir/time" cmake --build "$dir" -j"$jobs" >/dev/null
  echo "$side $(cat "$dir/time")" >>"$tmp/builds"
  # Each object's compile wall time (ninja's log: start and end in ms, then the output).
  [ "$side" = tree ] && awk '!/^#/ && $4 ~ /\.o$/ {print $2 - $1, $4}' "$dir/.ninja_log" >>"$tmp/objects"
  rm -rf "$dir"
}
buildRows=""
slowest=""
if [ -n "$baseline" ]; then
  echo "clean builds at -j$jobs, $buildPairs pairs in turn (baseline $baseline first, then this tree twice, ...) ..." >&2
  git -C "$root" worktree add -q --detach "$tmp/base-src" "$baseline"
  mkdir -p "$tmp/tree-src" && git -C "$root" ls-files -z | (cd "$root" && xargs -0 cp --parents -t "$tmp/tree-src")
  for ((i = 0; i < 2 * buildPairs; ++i)); do
    case $((i % 4)) in
      0 | 3) build_once base "$tmp/base-src" ;;
      *) build_once tree "$tmp/tree-src" ;;
    esac
  done
  git -C "$root" worktree remove --force "$tmp/base-src"
  # The slowest sources: each object's compile time, the median over this tree's builds.
  slowest=$(python3 - "$tmp/objects" <<'PY'
import collections, statistics, sys
times = collections.defaultdict(list)
for line in open(sys.argv[1]):
    ms, obj = line.split()
    times[obj.split(".dir/", 1)[-1].removesuffix(".o")].append(int(ms))
top = sorted(((statistics.median(t), o) for o, t in times.items()), reverse=True)[:6]
print(", ".join("%s (%.1f s)" % (o, ms / 1000) for ms, o in top))
PY
)
  buildRows=$(python3 - "$tmp/builds" "$baseline" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
base = [r for r in rows if r[0] == "base"]
tree = [r for r in rows if r[0] == "tree"]
cpu = lambda r: float(r[1]) + float(r[2])
ratios = [cpu(t) / cpu(b) for b, t in zip(base, tree)]
for n, (b, t, q) in enumerate(zip(base, tree, ratios), 1):
    print("| pair %d | %.0f s (%.0f s wall) | %.0f s (%.0f s wall) | %.2f |" % (n, cpu(b), float(b[3]), cpu(t), float(t[3]), q))
m = statistics.median(ratios)
change = "%.0f %% less" % (100 * (1 - m)) if m <= 1 else "%.0f %% more" % (100 * (m - 1))
print("| **median of the pairs** | %.0f s | %.0f s | **%.2f** (%s) |" % (
    statistics.median(map(cpu, base)), statistics.median(map(cpu, tree)), m, change))
PY
)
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
ew, ec, ep, elo, ehi = times("empty")
def pairs(name):
    return [list(map(float, l.split())) for l in open(tmp + "/" + name + ".times") if l.strip()]
# Pair by pair (each pair run back to back), so a change of the machine's load hits both sides.
cpuRatio = statistics.median((m[1] + m[2]) / max(e[1] + e[2], 1e-6) for m, e in zip(pairs("menu"), pairs("empty")))
wallRatio = statistics.median(m[0] / e[0] for m, e in zip(pairs("menu"), pairs("empty")))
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
         "and a raw Bullet world of the same bodies admitting the pairs the game's layer matrix admits, the two taking turns at going first; the "
         "median of 5 repetitions. One thread: the frame runs on one core. The raw side turns its enemy bodies as the "
         "game turns its own and casts the game's rays through Bullet's stock rayTest, timed apart: the stock query "
         "costs several times the game's own cast, so the baseline leaves them out and the last column shows the "
         "ratio with them in.")
L.append("")
L.append("| enemies | game frame | raw work (the baseline) | vs_raw | goal | share of 16.7 ms (goal <= 1.5 %) | pairs: game / raw | rays a frame: stock cost, vs_raw with them |")
L.append("|---|---|---|---|---|---|---|---|")
for n in (5, 15, 25, 45):
    b = raw.get("BM_FrameVsRawLibraries/%d/manual_time_median" % n)
    if not b: continue
    L.append("| %d | %.0f us | %.0f us | %.2f | %s | %.2f %% | %d / %d | %.1f: %.0f us, %.2f |" % (n, b["frame us"], b["raw us"], b["vs_raw"],
             "<= 1.15" if n >= 15 else "none", b["of 16.7ms %"], b["pairs"], b["raw pairs"], b["raw rays"],
             b["raw stock rays us"], b["vs_raw_stock_rays"]))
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
L.append("| the empty program (bench/empty; $emptyLibs shared libraries), in turn with the boot | %.1f ms (%.1f-%.1f) | %.1f ms | %.1f MiB | the baseline |" % (ew*1e3, elo*1e3, ehi*1e3, ec*1e3, ep))
L.append("| boot / empty program, pair by pair | %.2f x wall | %.2f x CPU | | <= 3 x |" % (wallRatio, cpuRatio))
L.append("| the won level, boot included (%.1f s of play) | %.0f ms (%.0f-%.0f) = %.0f x real time (fastest run %.0f x) | %.0f ms = %.0f x | %.1f MiB | >= 600 x |" % (
    levelSeconds, lw*1e3, llo*1e3, lhi*1e3, levelSeconds / lw, levelSeconds / llo, lc*1e3, levelSeconds / lc, lp))
L.append("")
L.append("## Desktop")
L.append("")
if "$render" == "ok":
    rows = json.load(open(tmp + "/desktop.json"))
    L.append("\`BM_FrameHeaviestLevel\` (bench/render.cpp) through the window's own frame path under Xvfb (%s), "
             "beside the window's own frame rate over the same frames: a scripted run of the window, uncapped, at 2 "
             "samples a pixel, through bench/heaviest_moment.txt and 600 frames on, every frame drawn from the boot "
             "in both; the window's mean over those 600 frames (--report-frames 600) against the benchmark's over "
             "its 600 measured ones, the same seed and so the same frames; the two in turn, twice at each size. "
             "The F3 meter's last half second is shown for reference." % rows[0]["label"].rsplit(",", 2)[0])
    L.append("")
    L.append("| size | benchmark | window, the same 600 frames (the baseline) | benchmark / window (goal within 1.3 either way) | window's F3 meter, last half second | our allocations a frame (goal 0) | ours in every drawn frame of play, from the level's start (goal 0) | all allocations a frame, the driver's included |")
    L.append("|---|---|---|---|---|---|---|---|")
    for r in rows:
        L.append("| %s | %.0f fps | %.0f fps | %.2f | %.0f fps | %.2f | %d in %d frames | %.0f |" % (r["size"], r["bench"], r["window"],
                 r["bench"] / r["window"], r["meter"], r["own"], r["ownInPlay"], r["playFrames"], r["all"]))
    L.append("")
    L.append("Goal: 60 fps or more.")
else:
    L.append("Desktop frame rate: not measured (no bench_render, beamduo or xvfb-run, or a run failed).")
L.append("")
# The browser build's section (tools/web_report.sh writes it) is kept from the last run that made it: its
# own file where this tree has a browser build, else the section the results already hold.
try:
    L.append(open("$root/build-web/web-results.md").read().strip())
    L.append("")
except OSError:
    try:
        old = open(out).read()
        if "\n## The browser build" in old:
            L.append(("## The browser build" + old.split("\n## The browser build", 1)[1].split("\n## ", 1)[0]).strip())
            L.append("")
    except OSError:
        pass
L.append("## Build")
L.append("")
if len(jt) == 2:
    L.append("nlohmann/json.hpp reaches %s of %s compiled objects (goal <= 20)." % (jt[0], jt[1]))
    L.append("")
if """$buildRows""":
    L.append("| clean build CPU time (user + sys) at -j$jobs | $baseline (the baseline) | this tree | this tree / $baseline |")
    L.append("|---|---|---|---|")
    L.append("""$buildRows""")
    L.append("")
    L.append("$buildPairs pairs of clean builds (configure and build in a fresh folder) run in turn on this shared machine "
             "(baseline, tree, tree, baseline, ...), so the load weighs on both sides alike: the median ratio is "
             "the figure to read. Slowest sources of this tree, by their compile's wall time (median over its "
             "builds): $slowest.")
else:
    L.append("Clean build CPU time: not measured in this run (give --baseline REV).")
open(out, "w").write("\n".join(L) + "\n")
EOF
echo "wrote $out" >&2
