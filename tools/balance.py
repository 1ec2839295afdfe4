#!/usr/bin/env python3
"""The balance table: players of three skills (beamduo-sim --autoplay --skill) play levels 1 to 25 on two sets
of seeds (every level started with --from-level), and a run from level 1 on (a campaign: a lost level is
played again) measures the money each earns a minute. docs/BALANCE.md gets, per level, its stage
configuration and, per skill and seed set, the win rate, the median game time, lives lost, who was grabbed
and how crowded the board was; docs/balance.svg the win rates of the three against the level.

Usage: tools/balance.py [BUILD_DIR] [--skills expert,casual,novice] [--seeds 1-10,500-509] [--levels 25]
                        [--campaign 150] [--jobs 8] [--print]
--print writes nothing: it prints the per-level win rates and the goals' checks (for tuning).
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
SKILLS = ("expert", "casual", "novice")
COLOURS = {"expert": "#2a6", "casual": "#36c", "novice": "#c33"}
# The shop's six items (two more skins for the boy and for the girl, two more weapons) and their prices as
# a player buys them, the cheapest next one first: the boy's and the girl's prices rise with the skins
# bought, the weapon's with the weapons bought.
BOY, GIRL, WEAPON = (6000, 400), (15000, 500), (6000, 500)


def purchases():
    skins = weapons = 0
    boys = girls = 0
    prices = []
    for _ in range(6):
        options = []
        if boys < 2:
            options.append((BOY[0] + BOY[1] * skins, "boy"))
        if girls < 2:
            options.append((GIRL[0] + GIRL[1] * skins, "girl"))
        if weapons < 2:
            options.append((WEAPON[0] + WEAPON[1] * weapons, "weapon"))
        price, kind = min(options)
        prices.append(price)
        if kind == "weapon":
            weapons += 1
        else:
            skins += 1
            boys += kind == "boy"
            girls += kind == "girl"
    return prices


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


def run(sim, skill, seed, levels, from_level=None):
    cmd = [sim, "--autoplay", "--skill", skill, "--levels", str(levels), "--seed", str(seed), "--json",
           "--assets", os.path.join(ROOT, "assets")]
    if from_level:
        cmd += ["--from-level", str(from_level)]
    p = subprocess.run(cmd, capture_output=True, text=True)
    lines = [json.loads(x) for x in p.stdout.strip().splitlines() if x.startswith("{")]
    if p.returncode != 0:
        return {"skill": skill, "seed": seed, "level": from_level or 1, "lines": lines,
                "error": p.stderr.strip().splitlines()[-1] if p.stderr.strip() else f"exit {p.returncode}"}
    return {"skill": skill, "seed": seed, "level": from_level or 1, "lines": lines}


def median(values):
    return statistics.median(values) if values else float("nan")


def seed_list(text):
    lo, _, hi = text.partition("-")
    return list(range(int(lo), int(hi or lo) + 1))


def table(results, skill, seeds, levels):
    """Per level: played, won, rate, median time, median lives lost, grabs of the steered one and of the
    partner (totals over the seeds), median share of the time with two enemies or more on the board."""
    rows = []
    for lv in range(1, levels + 1):
        mine = [r["lines"][0] for r in results
                if r["skill"] == skill and r["level"] == lv and r["seed"] in seeds and r["lines"]]
        won = [x for x in mine if x["won"]]
        rows.append({"level": lv, "played": len(mine), "won": len(won),
                     "rate": len(won) / len(mine) if mine else 0.0,
                     "time": median([x["gameSeconds"] for x in mine]),
                     "lost": median([3 - x["livesLeft"] for x in mine]),
                     "steered": sum(x.get("grabbedSteered", 0) for x in mine),
                     "partner": sum(x.get("grabbedPartner", 0) for x in mine),
                     "crowded": median([x.get("crowded", 0) for x in mine])})
    return rows


def goals(rows_by_skill):
    """The curve's goals, each as (text, met)."""
    out = []

    def band(skill, lo, hi, at_least):
        rows = rows_by_skill.get(skill)
        if not rows:
            return
        sel = [r for r in rows if lo <= r["level"] <= hi]
        won, played = sum(r["won"] for r in sel), sum(r["played"] for r in sel)
        pct = 100.0 * won / played if played else 0
        out.append((f"{skill} levels {lo}-{hi}: {pct:.0f} % (at least {at_least} %)", pct >= at_least))

    band("casual", 1, 5, 95)
    band("casual", 6, 15, 80)
    band("casual", 16, 25, 60)
    band("novice", 1, 5, 80)
    if "casual" in rows_by_skill:
        rows = rows_by_skill["casual"]
        low = min(rows, key=lambda r: r["rate"])
        out.append((f"casual's lowest level: {low['level']} at {100 * low['rate']:.0f} % (at least 40 %)",
                    low["rate"] >= 0.4))
        drops = [(100 * (a["rate"] - b["rate"]), b["level"]) for a, b in zip(rows, rows[1:])]
        drop, at = max(drops) if drops else (0, 0)
        out.append((f"casual's largest drop from a level to the next: {drop:.0f} points, at level {at} "
                    "(at most 25)", drop <= 25))
        out.append((f"casual's median time on level 1: {rows[0]['time']:.1f} s (at most 25 s)",
                    rows[0]["time"] <= 25))
        thin = [r["level"] for r in rows if r["level"] >= 3 and not r["crowded"] > 0.5]
        out.append(("casual's board holds two enemies or more for most of every level from 3 on"
                    + (f" (not on {', '.join(map(str, thin))})" if thin else ""), not thin))
    if "expert" in rows_by_skill:
        low = min(rows_by_skill["expert"], key=lambda r: r["rate"])
        out.append((f"expert's lowest level: {low['level']} at {100 * low['rate']:.0f} % (at least 95 %)",
                    low["rate"] >= 0.95))
    return out


def money(results, skill, seeds, prices):
    """From the campaigns: money a minute (earned over the minutes from start-up to the last result), and
    the median minutes until the first and the last of the shop's items could be bought."""
    per_minute, first, last, unreached = [], [], [], 0
    for r in results:
        if r["skill"] != skill or r["seed"] not in seeds or r["level"] != "campaign":
            continue
        total, frames, bought = 0, 0, 0
        need = prices[0]
        t_first = t_last = None
        for x in r["lines"]:
            total += x["earned"]
            frames += x["frames"]
            while bought < len(prices) and total >= need:
                bought += 1
                if bought == 1:
                    t_first = frames / 3600
                if bought == len(prices):
                    t_last = frames / 3600
                else:
                    need += prices[bought]
        if frames:
            per_minute.append(total / (frames / 3600))
        if t_first is not None:
            first.append(t_first)
        if t_last is not None:
            last.append(t_last)
        else:
            unreached += 1
    return {"perMinute": median(per_minute), "first": median(first), "last": median(last),
            "unreached": unreached, "runs": len(per_minute)}


def svg(curves, path, levels):
    """Win rate against the level: one line per skill, solid for the first seed set, dashed for the second."""
    w, h, left, right, top, bottom = 780, 360, 56, 200, 30, 44
    pw, ph = w - left - right, h - top - bottom
    step = pw / max(levels - 1, 1)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
           'font-family="sans-serif" font-size="11">',
           f'<rect width="{w}" height="{h}" fill="white"/>',
           f'<text x="{left + pw / 2}" y="18" text-anchor="middle" font-size="13">Levels won, by skill, '
           f'levels 1-{levels}</text>']
    for i in range(0, 101, 20):
        y = top + ph - ph * i / 100
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{left + pw}" y2="{y:.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">{i} %</text>')
    for lv in range(1, levels + 1):
        x = left + (lv - 1) * step
        out.append(f'<text x="{x:.1f}" y="{top + ph + 14}" text-anchor="middle">{lv}</text>')
    legend_y = top + 10
    for (skill, seeds_text, dashed), rows in curves:
        pts = " ".join(f'{left + (r["level"] - 1) * step:.1f},{top + ph - ph * r["rate"]:.1f}' for r in rows)
        dash = ' stroke-dasharray="5,4"' if dashed else ""
        out.append(f'<polyline points="{pts}" fill="none" stroke="{COLOURS[skill]}" stroke-width="2"{dash}/>')
        lx = left + pw + 12
        out.append(f'<line x1="{lx}" y1="{legend_y}" x2="{lx + 24}" y2="{legend_y}" stroke="{COLOURS[skill]}" '
                   f'stroke-width="2"{dash}/>')
        out.append(f'<text x="{lx + 30}" y="{legend_y + 4}">{skill}, seeds {seeds_text}</text>')
        legend_y += 18
    out.append(f'<text x="{left + pw / 2}" y="{h - 8}" text-anchor="middle">level</text>')
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def fmt_minutes(m, unreached, runs):
    if unreached * 2 > runs:
        return "not within the campaign"
    return f"{m:.0f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    ap.add_argument("--skills", default=",".join(SKILLS))
    ap.add_argument("--seeds", default="1-10,500-509", help="seed sets, each N or N-M")
    ap.add_argument("--levels", type=int, default=25)
    ap.add_argument("--campaign", type=int, default=150, help="levels of the run from level 1 (0: none)")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--print", action="store_true", help="print the checks, write nothing")
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "BALANCE.md"))
    a = ap.parse_args()
    sim = os.path.join(a.build, "beamduo-sim")
    if not os.access(sim, os.X_OK):
        sys.exit(f"{sim}: not built (cmake --build {a.build})")
    skills = [s for s in a.skills.split(",") if s]
    for s in skills:
        if s not in SKILLS:
            sys.exit(f"--skills: '{s}' is none of {', '.join(SKILLS)}")
    sets = [(t, seed_list(t)) for t in a.seeds.split(",") if t]
    every_seed = sorted({s for _, seeds in sets for s in seeds})

    jobs = [(sk, s, 1, lv) for sk in skills for lv in range(1, a.levels + 1) for s in every_seed]
    if a.campaign:
        jobs += [(sk, s, a.campaign, None) for sk in skills for s in every_seed]
    # The long campaigns first, so they do not come last on their own.
    jobs.sort(key=lambda j: j[3] is not None)
    start = time.monotonic()
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        results = list(pool.map(lambda j: run(sim, *j), jobs))
    wall = time.monotonic() - start
    for j, r in zip(jobs, results):
        if j[3] is None:
            r["level"] = "campaign"
    errors = [r for r in results if "error" in r]
    for e in errors:
        print(f"{e['skill']} level {e['level']} seed {e['seed']}: {e['error']}", file=sys.stderr)

    prices = purchases()
    report = {}
    for text, seeds in sets:
        report[text] = {sk: table(results, sk, seeds, a.levels) for sk in skills}

    if a.print:
        for text, seeds in sets:
            print(f"seeds {text}:")
            print("level " + " ".join(f"{sk:>7}" for sk in skills) + "  crowded(casual)")
            for i in range(a.levels):
                cells = " ".join(f"{report[text][sk][i]['won']:>3}/{report[text][sk][i]['played']:<3}"
                                 for sk in skills)
                crowd = report[text]["casual"][i]["crowded"] if "casual" in skills else float("nan")
                t = report[text][skills[0]][i]["time"]
                print(f"{i + 1:>5} {cells}  {crowd:.2f}  {t:.0f}s")
            for g, met in goals(report[text]):
                print(("  ok   " if met else "  MISS ") + g)
            if a.campaign:
                for sk in skills:
                    m = money(results, sk, seeds, prices)
                    print(f"  {sk}: {m['perMinute']:.0f} a minute, first item {m['first']:.0f} min, "
                          f"last {m['last']:.0f} min ({m['unreached']} of {m['runs']} never)")
        print(f"{wall:.0f} s, {len(errors)} without a result")
        return 1 if errors else 0

    frames = sum(x.get("frames", 0) for r in results for x in r["lines"])
    lines = ["# Balance", "",
             f"Written by `tools/balance.sh`: players of three skills (`beamduo-sim --autoplay --skill S`) played "
             f"levels 1 to {a.levels}, each level started with `--from-level`, on the seed sets "
             + " and ".join(t for t, _ in sets) + ". The expert is the autoplay player; the casual and the novice "
             "players see the same screen a reaction time late (0.3 s and 0.45 s), notice a new enemy only after "
             "it has been on screen a moment, steer with noise and overshoot a few times a second, tap about 6 "
             "and 4 times a second, take only the pick-ups they pass near and never walk into an enemy on "
             "purpose (`src/autoplay/skill.h`, one row each).", "",
             "Time is the median game time from the level's start to its finish; lives lost is the median; "
             "grabbed counts, over the seeds, the grabs of the steered character / of its partner; crowded is "
             "the median share of the level's time with two enemies or more on the board (casual player).", "",
             f"{frames:,} frames in {wall:.0f} s of wall time on {a.jobs} parallel runs.", "",
             "![levels won by skill](balance.svg)", "",
             "Past level 25 the stages come round again (level 26 plays level 1's stage, level 50 level 25's): the "
             "level number keeps counting and the menu and the HUD show the round from the second on "
             "(\"ROUND 2\"). Pick-ups come a little less often as the level number grows (every level ÷ delay "
             "seconds, 5 to 15, and 10 beyond), which is all that changes from one round to the next.", ""]

    lines += ["## The stages", "",
              "| Level | Entry | Label | Method | Enemies | Threshold | Delay (s) | Kinds |",
              "|---|---|---|---|---|---|---|---|"]
    for lv in range(1, a.levels + 1):
        s = stage(lv)
        lines.append(f"| {lv} | {s['entry']} | {s['label']} | {s['method']} | {s['enemies']} | {s['threshold']} "
                     f"| {s['delay']} | {s['kinds']} |")
    lines.append("")

    for text, seeds in sets:
        rows = report[text]
        lines += [f"## Seeds {text}", ""]
        for sk in skills:
            won = sum(r["won"] for r in rows[sk])
            played = sum(r["played"] for r in rows[sk])
            pct = 100.0 * won / played if played else 0
            bands = "; ".join(
                "{}-{}: {:.0f} %".format(lo, hi, 100.0 * sum(r["won"] for r in rows[sk] if lo <= r["level"] <= hi)
                                         / max(1, sum(r["played"] for r in rows[sk] if lo <= r["level"] <= hi)))
                for lo, hi in ((1, 5), (6, 15), (16, a.levels)) if lo <= a.levels)
            lines.append(f"- **{sk}**: {won} of {played} levels won ({pct:.0f} %); levels {bands}")
        lines.append("")
        for g, met in goals(rows):
            lines.append(f"- {'met' if met else '**not met**'}: {g}")
        lines.append("")
        head = "| Level | " + " | ".join(f"{sk} won | time (s) | lives lost | grabbed" for sk in skills)
        head += " | crowded |" if "casual" in skills else " |"
        lines.append(head)
        lines.append("|---" * (1 + 4 * len(skills) + ("casual" in skills)) + "|")
        for i in range(a.levels):
            cells = []
            for sk in skills:
                r = rows[sk][i]
                cells.append(f"{r['won']}/{r['played']} | {r['time']:.1f} | {r['lost']:g} | "
                             f"{r['steered']} / {r['partner']}")
            row = f"| {i + 1} | " + " | ".join(cells)
            row += f" | {rows['casual'][i]['crowded']:.2f} |" if "casual" in skills else " |"
            lines.append(row)
        lines.append("")
        if a.campaign:
            lines += [f"Money, from a run of {a.campaign} levels from level 1 on each seed (a lost level is "
                      "played again, as a player does; the minutes count everything from start-up, screens "
                      "included). The six items cost " + ", ".join(f"{p:,}" for p in prices)
                      + f" bought cheapest first ({sum(prices):,} in all):", "",
                      "| Skill | Money a minute | Minutes to the first item | Minutes to the sixth |",
                      "|---|---|---|---|"]
            for sk in skills:
                m = money(results, sk, seeds, prices)
                lines.append(f"| {sk} | {m['perMinute']:.0f} | {fmt_minutes(m['first'], 0, m['runs'])} | "
                             f"{fmt_minutes(m['last'], m['unreached'], m['runs'])} |")
            lines.append("")
    if errors:
        lines += [f"{len(errors)} runs ended without a result (a level left out above; a campaign counts the "
                  "levels it played before):", ""]
        lines += [f"- {e['skill']} level {e['level']} seed {e['seed']}: {e['error']}" for e in errors]
    os.makedirs(os.path.dirname(a.out), exist_ok=True)
    with open(a.out, "w") as f:
        f.write("\n".join(lines) + "\n")
    curves = [((sk, text, k > 0), report[text][sk]) for k, (text, _) in enumerate(sets) for sk in skills]
    svg(curves, os.path.join(os.path.dirname(a.out), "balance.svg"), a.levels)
    print(f"{a.out}: {len(errors)} without a result, {wall:.0f} s")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
