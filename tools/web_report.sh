#!/usr/bin/env bash
# The browser build's figures into bench/RESULTS.md (its own section, replaced on each run; bench_report.sh
# keeps it): the site's compressed size, the page's load to the menu and its frames in headless Chromium
# (from the browser test's build-web/browser-test/figures.json: run `make web-test` first), and the runner's
# frame in wasm under node against the native runner's, interleaved rounds over the same autoplay levels.
#   tools/web_report.sh [NATIVE_BUILD] [WEB_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
web=${2:-build-web}
figures=$web/browser-test/figures.json
[ -f "$figures" ] || { echo "web_report: no $figures: run make web-test first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
load0=$(cut -d' ' -f1-3 /proc/loadavg)
# Levels 2 to 5 of the autoplay, five rounds, native and wasm in turn: the first level warms node's compiler.
for round in 1 2 3 4 5; do
  "$native/beamduo-sim" --assets "$PWD/assets" --autoplay --levels 5 --json 2>/dev/null >"$tmp/native.$round"
  NODE_PATH=${NODE_PATH:-/usr/share/nodejs} node --no-experimental-fetch "$web/beamduo-sim.js" \
    --assets "$PWD/assets" --autoplay --levels 5 --json 2>/dev/null >"$tmp/wasm.$round"
done
load1=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$tmp" "$web/site" "$figures" "$load0" "$load1" >"$web/web-results.md" <<'PY'
import glob, gzip, json, os, statistics, sys
tmp, site, figures, load0, load1 = sys.argv[1:]
f = json.load(open(figures))
def per_frame(kind):
    out = []
    for path in sorted(glob.glob(f"{tmp}/{kind}.*")):
        levels = [json.loads(l) for l in open(path)][1:]
        out.append(1000 * sum(l["wallMs"] for l in levels) / sum(l["frames"] for l in levels))
    return statistics.median(out), min(out)
nat, natmin = per_frame("native")
wasm, wasmmin = per_frame("wasm")
sizes = {}
for name in sorted(os.listdir(site)):
    raw = open(os.path.join(site, name), "rb").read()
    sizes[name] = (len(raw), len(gzip.compress(raw, 6)))
total = sum(z for _, z in sizes.values())
mb = lambda n: n / 1e6
L = ["## The browser build", ""]
L.append(f"Headless Chromium (Debian's, software GL through SwiftShader) driven by tests/web/browser_test.js over "
         f"127.0.0.1; load average {load0} at the start, {load1} at the end of the runner rounds (the machine was "
         f"shared: read the ratios).")
L.append("")
L.append("| figure | value | goal |")
L.append("|---|---|---|")
for tag in ("360x640", "390x844"):
    if f"loadToMenuMs_{tag}" in f:
        L.append(f"| load to the menu at {tag} (of it the game's own loading screen) | "
                 f"{f[f'loadToMenuMs_{tag}'] / 1000:.2f} s ({f[f'loadingScreenS_{tag}']:.2f} s); "
                 f"first frame at {f[f'loadToFirstFrameMs_{tag}'] / 1000:.2f} s | <= 3 s |")
L.append(f"| site transferred, gzip (raw) | {mb(total):.2f} MB ({mb(sum(r for r, _ in sizes.values())):.2f} MB): "
         + ", ".join(f"{n} {mb(z):.2f}" for n, (_, z) in sizes.items()) + " | <= 8 MB |")
L.append(f"| the runner's frame, levels 2-5 of the autoplay: wasm in node / native (median of 5 rounds) | "
         f"{wasm:.1f} us / {nat:.1f} us = {wasm / nat:.2f} x (fastest rounds {wasmmin / natmin:.2f} x) | <= 2.5 x |")
tag = "390x844"
if f"fpsAtBusiest_{tag}" in f:
    L.append(f"| the page's own frame in Chromium at {tag} (step, draw calls; the GPU process rasterises): median, "
             f"at the busiest second ({f[f'busiestAlive_{tag}']} enemies) | {f[f'frameMsMedian_{tag}']:.2f} ms, "
             f"{f[f'frameMsAtBusiest_{tag}']:.2f} ms | |")
    L.append(f"| frames per second in Chromium, software GL, {tag}, at the busiest moment | "
             f"{f[f'fpsAtBusiest_{tag}']} fps | >= 60 |")
print("\n".join(L))
PY
# Into bench/RESULTS.md: replaces the section, or goes before "## Build".
python3 - bench/RESULTS.md "$web/web-results.md" <<'PY'
import re, sys
results, section = open(sys.argv[1]).read(), open(sys.argv[2]).read().strip() + "\n\n"
if "## The browser build" in results:
    results = re.sub(r"## The browser build\n.*?(?=^## |\Z)", lambda m: section, results, flags=re.S | re.M)
else:
    results = results.replace("## Build\n", section + "## Build\n", 1)
open(sys.argv[1], "w").write(results)
PY
cat "$web/web-results.md"
