#!/usr/bin/env python3
"""Searches stick moves that win level 1, for level_win.txt when a change to movement breaks it.

Usage: tests/scenarios/find_win_moves.py BUILD_DIR [FIRST_TRY [TRIES]]
Each try is a seeded random list of stick moves run through beamduo-sim (seed 1, 60 fps); the first try that
wins prints its moves up to the win, ready to paste between "until INGAME" and "until isWin" of level_win.txt.
"""
import json
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

FPS = 60
START = ["until MENU within 600", "click UIMenu.play", "until CHOOSECHARACTER", "click UIChooseCharacter.play",
         "until INGAME"]


def moves_for(attempt):
    rnd = random.Random(attempt)
    axes = [-1, -0.7, 0, 0.7, 1]
    return [(rnd.choice(axes), rnd.choice(axes), rnd.choice([0.5, 1, 1.5, 2])) for _ in range(60)]


def attempt(sim, attempt_no):
    moves = moves_for(attempt_no)
    with tempfile.TemporaryDirectory() as tmp:
        script, trace = os.path.join(tmp, "s.txt"), os.path.join(tmp, "t.jsonl")
        lines = START + [f"stick {x} {z}\nseconds {s}" for x, z, s in moves]
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([sim, "--trace", trace, script], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ingame = None
        with open(trace) as f:
            for line in f:
                d = json.loads(line)
                if d["state"] == "INGAME" and ingame is None:
                    ingame = d["frame"]
                if d["state"] == "LOSE":
                    return None
                if d["isWin"]:
                    return keep_until(moves, d["frame"] - (ingame or 0))
    return None


def keep_until(moves, frames):
    kept, run = [], 0
    for m in moves:
        kept.append(m)
        run += round(m[2] * FPS)
        if run >= frames:
            break
    return kept


def main():
    sim = os.path.join(sys.argv[1], "beamduo-sim")
    first = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    tries = int(sys.argv[3]) if len(sys.argv) > 3 else 64
    with ThreadPoolExecutor(4) as pool:
        for n, won in zip(range(first, first + tries), pool.map(lambda n: attempt(sim, n), range(first, first + tries))):
            if won:
                print(f"# try {n}")
                print("\n".join(f"stick {x} {z}\nseconds {s}" for x, z, s in won))
                return 0
    print("no win in these tries", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
