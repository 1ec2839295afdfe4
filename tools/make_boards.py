#!/usr/bin/env python3
"""Writes the boards' looks into the two stage environments (Prefabs/Stage_1.json and Stage_2.json).

A look is a theme for a band of levels (LevelController::kLevelsPerLook): the colours of the ground, the
walls and the blocks, and under every block of every stage object a dressing per look that makes it a thing:
a hedge (bushes on top), a crate or a barrel (planks and posts, hoops), a rock under snow. Dressings have no
colliders: a block stops what it stopped before. Run from the repository root after changing a look:
    python3 tools/make_boards.py
"""
import json
import math
import os
import sys

import json_style

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PREFABS = os.path.join(ROOT, "assets", "Prefabs")

# meadow, beach, snow
GROUND = [[0.42, 0.68, 0.33, 1], [0.9, 0.8, 0.56, 1], [0.78, 0.86, 0.95, 1]]
WALLS = [[0.25, 0.45, 0.2, 1], [0.6, 0.47, 0.32, 1], [0.45, 0.58, 0.76, 1]]
BLOCKS = [[0.2, 0.44, 0.18, 1], [0.78, 0.58, 0.34, 1], [0.4, 0.44, 0.52, 1]]
LEAVES = [0.28, 0.56, 0.22, 1]
PLANK = [0.45, 0.3, 0.16, 1]
IRON = [0.3, 0.3, 0.34, 1]
SNOW = [0.96, 0.98, 1.0, 1]


def renderer(mesh, color):
    return {"type": "Renderer", "mesh": mesh, "castShadows": False,
            "material": {"shader": "Lit", "color": color}}


def node(name, mesh, color, world_pos, world_size, scale, euler=None):
    """A part placed in world units relative to the block's centre, written in the block's scaled space."""
    t = {"position": [round(world_pos[i] / scale[i], 4) for i in range(3)],
         "scale": [round(world_size[i] / scale[i], 4) for i in range(3)]}
    if euler:
        t["euler"] = euler
    return {"name": name, "transform": t, "components": [renderer(mesh, color)]}


def dressings(mesh, s):
    """The three looks' dressings of a block of primitive `mesh` and scale `s` (its size in the world)."""
    if mesh == "Cylinder":  # a unit cylinder: radius 0.5, height 2 (so the block is 2 s.y tall)
        w, h, d = s[0], 2 * s[1], s[2]
    else:
        w, h, d = s
    top = h / 2
    looks = []
    # Meadow: a hedge, bushes along its top.
    longest = max(w, d)
    count = max(1, int(round(longest / 0.7)))
    bush = min(min(w, d) * 0.95, 1.0)
    parts = []
    for k in range(count):
        along = (k + 0.5) / count - 0.5
        x, z = (along * (w - bush * 0.6), 0) if w >= d else (0, along * (d - bush * 0.6))
        parts.append(node("Bush%d" % k, "Sphere", LEAVES, [x, top, z], [bush, bush * 0.7, bush], s))
    looks.append(parts)
    # Beach: a crate of planks (a barrel with hoops when round).
    parts = []
    if mesh == "Cylinder":
        for k, y in enumerate((-0.3 * h, 0.3 * h)):
            parts.append(node("Hoop%d" % k, "Cylinder", IRON, [0, y, 0], [w * 1.04, 0.05, d * 1.04], s))
        parts.append(node("Lid", "Cylinder", PLANK, [0, top, 0], [w * 0.9, 0.02, d * 0.9], s))
    else:
        post = 0.1
        for k, (x, z) in enumerate(((1, 1), (1, -1), (-1, 1), (-1, -1))):
            parts.append(node("Post%d" % k, "Box", PLANK, [x * (w / 2 - post / 2 + 0.01), 0, z * (d / 2 - post / 2 + 0.01)],
                              [post, h + 0.02, post], s))
        for k, (x, z, sx, sz) in enumerate(((0, d / 2, w, post), (0, -d / 2, w, post),
                                            (w / 2, 0, post, d), (-w / 2, 0, post, d))):
            parts.append(node("Rim%d" % k, "Box", PLANK, [x * 0.99, top, z * 0.99], [sx + 0.02, post, sz + 0.02], s))
        # A brace across the two front faces (only on an evenly scaled block: a turned part inside an uneven
        # scale would be sheared).
        angle = math.degrees(math.atan2(h, w))
        for k, z in enumerate((d / 2 + 0.01, -d / 2 - 0.01) if abs(s[0] - s[1]) < 1e-6 else ()):
            parts.append(node("Brace%d" % k, "Box", PLANK, [0, 0, z], [math.hypot(w, h) * 0.9, post, 0.02], s,
                              euler=[0, 0, angle]))
    looks.append(parts)
    # Snow: a rock with snow lying on it.
    if mesh == "Cylinder":
        parts = [node("Snow", "Cylinder", SNOW, [0, top, 0], [w * 0.86, 0.08, d * 0.86], s)]
    else:
        # The rock's grey rim shows round the snow, so a block stands out of a white board.
        parts = [node("Snow", "Box", SNOW, [0, top + 0.03, 0], [w * 0.84, 0.08, d * 0.84], s),
                 node("Drift", "Sphere", SNOW, [w * 0.12, top + 0.06, -d * 0.08], [w * 0.5, 0.18, d * 0.5], s)]
    looks.append(parts)
    return [{"name": "Look%d" % i, "active": i == 0, "children": p} for i, p in enumerate(looks)]


def main():
    for name in ("Stage_1", "Stage_2"):
        path = os.path.join(PREFABS, name + ".json")
        with open(path) as f:
            doc = json.load(f)
        walls = [c["name"] for c in doc["children"] if c["name"].startswith("Wall")]
        for c in doc["components"]:
            if c["type"] == "LevelController":
                c["ground"] = {"ref": "Ground", "component": "Renderer"}
                c["walls"] = [{"ref": w, "component": "Renderer"} for w in walls]
                c["groundColors"], c["wallColors"], c["blockColors"] = GROUND, WALLS, BLOCKS
        for stage in doc["children"]:
            if not stage["name"].startswith("Stage"):
                continue
            for block in stage["children"]:
                mesh = next(k["mesh"] for k in block["components"] if k["type"] == "Renderer")
                scale = block["transform"]["scale"]
                block["children"] = dressings(mesh, scale)
        json_style.save(path, doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
