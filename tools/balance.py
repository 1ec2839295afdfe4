#!/usr/bin/env python3
"""The balance table: the autoplay player plays levels 1 to 25 on several seeds each (every level started
with --from-level), and docs/BALANCE.md gets, per level, its stage configuration, the win rate, the median
game time, lives lost and kills, with a plot of win rate and median time against the level (docs/balance.svg).

Usage: tools/balance.py [BUILD_DIR] [--seeds N] [--levels N] [--jobs N]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def stage(level):
    """The stage configuration level L plays: entry L mod 25."""
    entry = level % 25
    with open(os.path.join(ROOT, "assets", "Configs", "Stages", f"Stage_{entry:02d}.json")) as f:
        c = json.load(f)
    kinds = [os.path.basename(e).replace("Enemy_", "").upper() for e in c.get("enemy", [])]
    chances = c.get("EnemyChances") or []
    kind_text = ", ".join(kinds)
    if c.get("spawnMethod") == "Weight" and chances:
        kind_text += " (" + "/".join(str(x) for x in chances) + ")"
    return {"entry": f"{entry:02d}", "label": c.get("stage", ""), "method": c.get("spawnMethod", ""),
            "enemies": c.get("TotalEnemyToSpawn"), "threshold": c.get("NumberOfEnemiesToSpawn"),
            "delay": c.get("SpawnDelay"), "kinds": kind_text}


def play(sim, level, seed):
    cmd = [sim, "--autoplay", "--levels", "1", "--from-level", str(level), "--seed", str(seed), "--json",
           "--assets", os.path.join(ROOT, "assets")]
    p = subprocess.run(cmd, capture_output=True, text=True)
    if p.returncode != 0:
        return {"level": level, "seed": seed, "error": p.stderr.strip() or f"exit {p.returncode}"}
    return json.loads(p.stdout.strip().splitlines()[0])


def median(values):
    return statistics.median(values) if values else float("nan")


def svg(rows, path):
    """Win rate (bars, left axis) and median game time (line, right axis) against the level."""
    w, h, left, right, top, bottom = 720, 340, 56, 56, 30, 44
    pw, ph = w - left - right, h - top - bottom
    n = len(rows)
    tmax = max([r["time"] for r in rows if r["time"] == r["time"]] + [1])
    tmax = (int(tmax / 40) + 1) * 40
    bw = pw / n
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
           'font-family="sans-serif" font-size="11">',
           f'<rect width="{w}" height="{h}" fill="white"/>',
           f'<text x="{w / 2}" y="18" text-anchor="middle" font-size="13">Autoplay over levels 1-{n}: '
           'win rate (bars) and median game time (line)</text>']
    for i in range(0, 101, 25):
        y = top + ph - ph * i / 100
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{left + pw}" y2="{y:.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end" fill="#2a6">{i} %</text>')
        t = tmax * i / 100
        out.append(f'<text x="{left + pw + 6}" y="{y + 4:.1f}" fill="#c33">{t:.0f} s</text>')
    for k, r in enumerate(rows):
        x = left + k * bw
        bh = ph * r["rate"]
        out.append(f'<rect x="{x + 2:.1f}" y="{top + ph - bh:.1f}" width="{bw - 4:.1f}" height="{bh:.1f}" '
                   'fill="#8c8"/>')
        out.append(f'<text x="{x + bw / 2:.1f}" y="{top + ph + 14}" text-anchor="middle">{r["level"]}</text>')
    pts = " ".join(f'{left + k * bw + bw / 2:.1f},{top + ph - ph * r["time"] / tmax:.1f}'
                   for k, r in enumerate(rows) if r["time"] == r["time"])
    out.append(f'<polyline points="{pts}" fill="none" stroke="#c33" stroke-width="2"/>')
    out.append(f'<text x="{left + pw / 2}" y="{h - 8}" text-anchor="middle">level</text>')
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    ap.add_argument("--seeds", type=int, default=10)
    ap.add_argument("--levels", type=int, default=25)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "BALANCE.md"))
    a = ap.parse_args()
    sim = os.path.join(a.build, "beamduo-sim")
    if not os.access(sim, os.X_OK):
        sys.exit(f"{sim}: not built (cmake --build {a.build})")

    runs = [(lv, s) for lv in range(1, a.levels + 1) for s in range(1, a.seeds + 1)]
    start = time.monotonic()
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        results = list(pool.map(lambda r: play(sim, *r), runs))
    wall = time.monotonic() - start
    errors = [r for r in results if "error" in r]
    for e in errors:
        print(f"level {e['level']} seed {e['seed']}: {e['error']}", file=sys.stderr)

    rows = []
    for lv in range(1, a.levels + 1):
        mine = [r for r in results if r["level"] == lv and "error" not in r]
        won = [r for r in mine if r["won"]]
        rows.append({"level": lv, "stage": stage(lv), "played": len(mine), "won": len(won),
                     "rate": len(won) / len(mine) if mine else 0.0,
                     "time": median([r["gameSeconds"] for r in mine]),
                     "lost": median([3 - r["livesLeft"] for r in mine]),
                     "kills": median([r["kills"] for r in mine])})

    def share(lo, hi):
        sel = [r for r in rows if lo <= r["level"] <= hi]
        played = sum(r["played"] for r in sel)
        won = sum(r["won"] for r in sel)
        return won, played, (100.0 * won / played if played else 0.0)

    frames = sum(r.get("frames", 0) for r in results if "error" not in r)
    won, played, pct = share(1, a.levels)
    lines = ["# Balance", "",
             f"Written by `tools/balance.sh`: the autoplay player (`beamduo-sim --autoplay`) played levels 1 to "
             f"{a.levels} on seeds 1 to {a.seeds}, each level started with `--from-level`. "
             "Lives lost and kills are medians over the seeds, as is the game time (the game clock from the "
             "level's start to its finish).", "",
             f"**{won} of {played} levels won ({pct:.0f} %)**; "
             + "; ".join("levels {}-{}: {:.0f} %".format(lo, hi, share(lo, hi)[2])
                         for lo, hi in ((1, 8), (9, 16), (17, a.levels)) if lo <= a.levels)
             + f". {frames:,} frames in {wall:.0f} s of wall time on {a.jobs} parallel runs.", "",
             "![win rate and median game time by level](balance.svg)", "",
             "| Level | Entry | Label | Method | Enemies | Threshold | Delay (s) | Kinds | Won | Median time (s) "
             "| Median lives lost | Median kills |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        s = r["stage"]
        lines.append(f"| {r['level']} | {s['entry']} | {s['label']} | {s['method']} | {s['enemies']} | "
                     f"{s['threshold']} | {s['delay']} | {s['kinds']} | {r['won']}/{r['played']} | "
                     f"{r['time']:.1f} | {r['lost']:g} | {r['kills']:g} |")
    if errors:
        lines += ["", f"{len(errors)} runs ended without a result (left out above):", ""]
        lines += [f"- level {e['level']} seed {e['seed']}: {e['error']}" for e in errors]
    os.makedirs(os.path.dirname(a.out), exist_ok=True)
    with open(a.out, "w") as f:
        f.write("\n".join(lines) + "\n")
    svg(rows, os.path.join(os.path.dirname(a.out), "balance.svg"))
    print(f"{a.out}: {won}/{played} won ({pct:.0f} %), {len(errors)} without a result, {wall:.0f} s")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
