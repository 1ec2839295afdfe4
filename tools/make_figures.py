#!/usr/bin/env python3
"""Writes the figures of the heroes and the enemies into the prefabs that show them.

One description per figure, here, instead of the same parts copied by hand into the play prefabs, the menu,
the character choice and the shop's preview. Run from the repository root after changing a figure:
    python3 tools/make_figures.py
It replaces only the figure's own children (named below) and the reference lists that point at them;
everything else in a prefab (colliders, effects, the steering ring, the muzzle) is kept as it is.

Figures stand on their object's origin (the feet), +y up, +z ahead. They are drawn about a fifth larger than
their colliders (a hero 1.85 tall on a 1.6 capsule, a shoulder span of 0.8 on a 0.7 one) so they read on a
phone; arms, legs and heads swing about their pivots ("limb") with the body's clip.
"""
import json
import os
import sys

import json_style

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ASSETS = os.path.join(ROOT, "assets")

SKIN = [1.0, 0.82, 0.68, 1]
INK = [0.1, 0.09, 0.13, 1]
WHITE = [1, 1, 1, 1]
MOUTH = [0.42, 0.28, 0.3, 1]
SHOE = [0.24, 0.19, 0.17, 1]
JEANS = [0.22, 0.32, 0.62, 1]

# The look of each skin index: hair colour (as its material), body colour (as its material).
BOY_HAIR = ["Materials/Skins/BoyHair0", "Materials/Skins/BoyHair1", "Materials/Skins/BoyHair2"]
BOY_BODY = ["Materials/Skins/BoyBody0", "Materials/Skins/BoyBody1", "Materials/Skins/BoyBody2"]
GIRL_HAIR = ["Materials/Skins/GirlHair0", "Materials/Skins/GirlHair1", "Materials/Skins/GirlHair2"]
GIRL_BODY = ["Materials/Skins/GirlBody0", "Materials/Skins/GirlBody1", "Materials/Skins/GirlBody2"]
WEAPON = ["Materials/Skins/Weapon0", "Materials/Skins/Weapon1", "Materials/Skins/Weapon2"]


# How much larger than the parts' numbers below a figure is drawn (heroes, enemies).
HERO_SCALE = 1.15
ENEMY_SCALE = 1.1


def scaled(nodes, k):
    """The figure `nodes` made `k` times larger about the feet: positions of its top-level parts and pivots
    and the scales of its top-level parts; parts below a pivot keep their place relative to it but grow."""
    out = []
    for n in nodes:
        n = json.loads(json.dumps(n))
        t = n.setdefault("transform", {})
        t["position"] = [round(v * k, 4) for v in t.get("position", [0, 0, 0])]
        if "scale" in t:
            t["scale"] = [round(v * k, 4) for v in t["scale"]]
        else:
            t["scale"] = [k, k, k]
        out.append(n)
    return out


def material_color(path):
    with open(os.path.join(ASSETS, path + ".json")) as f:
        return json.load(f)["color"]


def part(name, mesh, pos, scale, material, limb=None, euler=None, see=True, children=None):
    t = {"position": pos, "scale": scale}
    if euler:
        t["euler"] = euler
    if isinstance(material, str):
        pass
    elif see:
        material = {"shader": "Lit", "color": material}
    else:  # an enemy's part: it burns away when the enemy dies
        material = {"shader": "Dissolve", "color": material, "floats": {"_DissolveValue1": 0}}
    r = {"type": "Renderer", "mesh": mesh, "material": material}
    if limb:
        r["limb"] = limb
    if see:
        r["seeThrough"] = True
    node = {"name": name, "transform": t, "components": [r]}
    if children:
        node["children"] = children
    return node


def pivot(name, pos, children, euler=None, active=None):
    t = {"position": pos}
    if euler:
        t["euler"] = euler
    node = {"name": name, "transform": t, "children": children}
    if active is not None:
        node["active"] = active
    return node


def tag(nodes, limb, see):
    """Every renderer below `nodes` swings as `limb` and shows through blocks when `see`."""
    for n in nodes:
        for c in n.get("components", []):
            if c["type"] == "Renderer":
                if limb:
                    c["limb"] = limb
                if see:
                    c["seeThrough"] = True
                else:
                    c.pop("seeThrough", None)
        tag(n.get("children", []), limb, see)
    return nodes


# --- heroes ---------------------------------------------------------------------------------------------

def legs(trousers):
    out = []
    for side, limb in ((1, "LeftLeg"), (-1, "RightLeg")):
        out.append(pivot("Hip" + ("Left" if side > 0 else "Right"), [0.11 * side, 0.52, 0], [
            part("Leg", "Capsule", [0, -0.24, 0], [0.17, 0.21, 0.17], trousers, limb),
            part("Shoe", "Box", [0, -0.46, 0.05], [0.16, 0.1, 0.26], SHOE, limb),
        ]))
    return out


def arms(sleeve):
    """Both arms reach forward to the weapon held before the chest."""
    out = []
    for side, limb in ((1, "LeftArm"), (-1, "RightArm")):
        out.append(pivot("Shoulder" + ("Left" if side > 0 else "Right"), [0.28 * side, 1.04, 0], [
            part("Sleeve", "Capsule", [0, -0.1, 0], [0.15, 0.1, 0.15], sleeve, limb),
            part("Arm", "Capsule", [0, -0.25, 0], [0.11, 0.12, 0.11], SKIN, limb),
            part("Hand", "Sphere", [0, -0.38, 0], [0.13, 0.13, 0.13], SKIN, limb),
        ], euler=[-62, -22 * side, 0]))
    return out


def face():
    return [
        part("Head", "Sphere", [0, 0.25, 0], [0.52, 0.5, 0.5], SKIN, "Head"),
        part("EyeLeft", "Sphere", [0.1, 0.27, 0.22], [0.08, 0.11, 0.05], INK, "Head"),
        part("EyeRight", "Sphere", [-0.1, 0.27, 0.22], [0.08, 0.11, 0.05], INK, "Head"),
        part("Mouth", "Sphere", [0, 0.13, 0.225], [0.11, 0.035, 0.04], MOUTH, "Head"),
    ]


def weapon(index, material):
    """Three weapon models: a blaster, a long rifle with a scope, a round ray gun."""
    tip = [0, 0, 0.29]
    if index == 0:
        parts = [part("Grip", "Box", [0, -0.08, -0.04], [0.09, 0.16, 0.09], material),
                 part("Frame", "Box", [0, 0, 0.08], [0.13, 0.13, 0.36], material)]
    elif index == 1:
        parts = [part("Grip", "Box", [0, -0.08, -0.08], [0.09, 0.16, 0.09], material),
                 part("Frame", "Box", [0, 0, 0.0], [0.12, 0.12, 0.3], material),
                 part("Barrel", "Cylinder", [0, 0.0, 0.2], [0.07, 0.14, 0.07], material, euler=[90, 0, 0]),
                 part("Scope", "Cylinder", [0, 0.1, 0.02], [0.06, 0.1, 0.06], INK, euler=[90, 0, 0])]
        tip = [0, 0, 0.36]
    else:
        parts = [part("Grip", "Box", [0, -0.08, -0.04], [0.09, 0.16, 0.09], material),
                 part("Bulb", "Sphere", [0, 0.02, 0.06], [0.24, 0.2, 0.28], material),
                 part("Fin", "Cone", [0, 0.14, 0.02], [0.06, 0.12, 0.14], INK),
                 part("Nozzle", "Cone", [0, 0.02, 0.24], [0.12, 0.14, 0.12], material, euler=[90, 0, 0])]
    parts.append(part("Muzzle", "Cylinder", tip, [0.07, 0.04, 0.07], [0.95, 0.95, 1, 1], euler=[90, 0, 0]))
    return tag(parts, None, True)


def weapons(active):
    return [pivot("Weapon%d" % i, [0.0, 0.82, 0.3], weapon(i, WEAPON[i]), active=(i == active))
            for i in range(3)]


def boy_style(i):
    """Hair styles of the boy's skins: spiky, a cap, a quiff."""
    hair = material_color(BOY_HAIR[i])
    if i == 0:
        bits = [part("Spike%d" % k, "Cone", [x, 0.5, z], [0.14, 0.18, 0.14], hair, "Head", euler=[ex, 0, ez])
                for k, (x, z, ex, ez) in enumerate([(0, 0.02, 10, 0), (0.12, -0.06, -5, -25),
                                                    (-0.12, -0.06, -5, 25), (0, -0.16, -30, 0)])]
    elif i == 1:
        cap = [0.16, 0.42, 0.72, 1]
        bits = [part("Cap", "Sphere", [0, 0.38, -0.01], [0.56, 0.34, 0.56], cap, "Head"),
                part("Peak", "Cylinder", [0, 0.36, 0.22], [0.36, 0.02, 0.3], cap, "Head")]
    else:
        bits = [part("Quiff", "Capsule", [0, 0.5, 0.0], [0.16, 0.14, 0.36], hair, "Head", euler=[80, 0, 0])]
    return pivot("Style%d" % i, [0, 0, 0], bits, active=(i == 0))


def girl_style(i):
    """Hair styles and dress cuts of the girl's skins: a ponytail and a flared skirt; two buns and a long
    skirt; long hair, a bow and a short skirt with a ruffle."""
    hair = material_color(GIRL_HAIR[i])
    dress = material_color(GIRL_BODY[i])
    if i == 0:
        head = [part("Ponytail", "Sphere", [0, 0.3, -0.3], [0.22, 0.3, 0.22], hair, "Head"),
                part("Tail", "Capsule", [0, 0.12, -0.34], [0.14, 0.14, 0.14], hair, "Head")]
        skirt = [part("Skirt", "Cone", [0, 0.5, 0], [0.8, 0.5, 0.8], dress)]
    elif i == 1:
        head = [part("BunLeft", "Sphere", [0.24, 0.44, -0.04], [0.2, 0.2, 0.2], hair, "Head"),
                part("BunRight", "Sphere", [-0.24, 0.44, -0.04], [0.2, 0.2, 0.2], hair, "Head")]
        skirt = [part("Skirt", "Cylinder", [0, 0.44, 0], [0.58, 0.22, 0.5], dress)]
    else:
        bow = [0.2, 0.72, 0.9, 1]
        head = [part("LongHair", "Capsule", [0, 0.16, -0.2], [0.46, 0.24, 0.2], hair, "Head"),
                part("BowLeft", "Cone", [0.1, 0.5, 0.05], [0.14, 0.14, 0.1], bow, "Head", euler=[0, 0, 90]),
                part("BowRight", "Cone", [-0.1, 0.5, 0.05], [0.14, 0.14, 0.1], bow, "Head", euler=[0, 0, -90])]
        skirt = [part("Skirt", "Cone", [0, 0.6, 0], [0.72, 0.34, 0.72], dress),
                 part("Ruffle", "Cylinder", [0, 0.46, 0], [0.74, 0.03, 0.74], WHITE)]
    return [pivot("HeadStyle%d" % i, [0, 0, 0], head, active=(i == 0)),
            pivot("Style%d" % i, [0, 0, 0], skirt, active=(i == 0))]


def hero(girl, skin, weapon_index, with_weapons=True):
    """The figure's children, and the names of its body-skin renderers and styles."""
    hair = (GIRL_HAIR if girl else BOY_HAIR)[skin]
    body = (GIRL_BODY if girl else BOY_BODY)[skin]
    if girl:
        torso = part("Body", "Capsule", [0, 0.9, 0], [0.4, 0.2, 0.3], body)
        hair_node = part("Hair", "Sphere", [0, 0.34, -0.07], [0.58, 0.44, 0.56], hair, "Head")
        styles = girl_style(0) + girl_style(1) + girl_style(2)
        neck_styles = [s for s in styles if s["name"].startswith("HeadStyle")]
        body_styles = [s for s in styles if s["name"].startswith("Style")]
    else:
        torso = part("Body", "Capsule", [0, 0.84, 0], [0.44, 0.24, 0.32], body)
        hair_node = part("Hair", "Sphere", [0, 0.36, -0.06], [0.55, 0.34, 0.54], hair, "Head")
        neck_styles = [boy_style(i) for i in range(3)]
        body_styles = []
    neck = pivot("Neck", [0, 1.12, 0], face() + [hair_node] + neck_styles)
    tag(neck["children"], "Head", True)
    trousers = SKIN if girl else JEANS  # the girl's legs are bare below the dress
    children = legs(trousers) + [
        part("Hips", "Capsule", [0, 0.58, 0], [0.38, 0.1, 0.28], material_color(body) if girl else JEANS),
        torso,
        part("Collar", "Cylinder", [0, 1.1, 0], [0.14, 0.05, 0.14], SKIN),
        neck,
    ] + body_styles + arms(material_color(body))
    if with_weapons:
        children += weapons(weapon_index)
    return scaled(children, HERO_SCALE)


# Names of the children a figure writes; anything else in the prefab stays.
FIGURE_NAMES = {"HeadStyle0", "HeadStyle1", "HeadStyle2", "Hair", "Body", "Head", "Legs", "Ponytail", "Weapon", "Weapon0", "Weapon1", "Weapon2",
                "EyeLeft", "EyeRight", "HipLeft", "HipRight", "Hips", "Collar", "Neck", "ShoulderLeft",
                "ShoulderRight", "Style0", "Style1", "Style2", "Horns", "Face", "Legs", "Mouth",
                "ArmLeft", "ArmRight", "Back", "Wings"}


def replace_figure(node, children, first=0):
    kept = [c for c in node.get("children", []) if c["name"] not in FIGURE_NAMES]
    node["children"] = kept[:first] + children + kept[first:]


def set_skin_refs(node, girl, at=""):
    """The skin's references, as paths from the template's root (`at` is the figure's own path there)."""
    for c in node["components"]:
        if c["type"] == "PlayerSkin":
            c["bodySkin"] = [{"ref": at + "Neck/Hair", "component": "Renderer"},
                             {"ref": at + "Body", "component": "Renderer"},
                             {"ref": at + "Neck/Head", "component": "Renderer"}]
            for r in c.get("bodySkinInvul", []):
                if r["ref"].endswith("Hair"):
                    r["ref"] = at + "Neck/Hair"
            if girl:
                c["styles"] = [{"ref": at + "Style%d" % i} for i in range(3)]
                c["hairStyles"] = [{"ref": at + "Neck/HeadStyle%d" % i} for i in range(3)]
            else:
                c["styles"] = []
                c["hairStyles"] = [{"ref": at + "Neck/Style%d" % i} for i in range(3)]


def only_style(children, index):
    """A figure that always shows one skin (the shop's preview): the other styles are dropped."""
    out = []
    for c in children:
        name = c["name"]
        if name.startswith("Style") or name.startswith("HeadStyle"):
            if not name.endswith(str(index)):
                continue
            c["active"] = True
        if "children" in c:
            c["children"] = only_style(c["children"], index)
        out.append(c)
    return out


# --- enemies --------------------------------------------------------------------------------------------
# Each kind its own silhouette and colour family, made of round meshes only (a pick-up's solid parts are
# boxes): the grunt a horned red blob, the chaser a lean green runner with a crest, the wanderer a purple
# winged ghost. Eyes with pupils look ahead, where the body goes.

def shade(c, k):
    return [round(c[0] * k, 3), round(c[1] * k, 3), round(c[2] * k, 3), 1]


def eyes(y, z, spread, size):
    out = []
    for side, n in ((1, "Left"), (-1, "Right")):
        out.append(part("Eye" + n, "Sphere", [spread * side, y, z], [size, size * 1.15, size * 0.6], WHITE,
                        see=False))
        out.append(part("Pupil" + n, "Sphere", [spread * side * 0.92, y - 0.01, z + size * 0.28],
                        [size * 0.5, size * 0.6, size * 0.3], INK, see=False))
    return out


def enemy(kind):
    if kind == "Normal":
        c = [0.86, 0.16, 0.26, 1]
        parts = [part("Body", "Capsule", [0, 0.62, 0], [0.82, 0.36, 0.78], c, see=False)]
        parts += eyes(0.8, 0.32, 0.16, 0.2)
        parts += [part("Mouth", "Sphere", [0, 0.52, 0.37], [0.28, 0.07, 0.06], INK, see=False),
                  part("HornLeft", "Cone", [0.22, 1.02, 0.02], [0.14, 0.26, 0.14], shade(c, 0.6), euler=[0, 0, -22],
                       see=False),
                  part("HornRight", "Cone", [-0.22, 1.02, 0.02], [0.14, 0.26, 0.14], shade(c, 0.6),
                       euler=[0, 0, 22], see=False)]
        for side, limb in ((1, "LeftLeg"), (-1, "RightLeg")):
            parts.append(pivot("Hip" + ("Left" if side > 0 else "Right"), [0.2 * side, 0.26, 0], [
                part("Foot", "Capsule", [0, -0.16, 0.06], [0.2, 0.12, 0.2], shade(c, 0.7), limb, see=False)]))
        for side, limb in ((1, "LeftArm"), (-1, "RightArm")):
            parts.append(pivot("Shoulder" + ("Left" if side > 0 else "Right"), [0.4 * side, 0.7, 0], [
                part("Arm", "Capsule", [0.04 * side, -0.14, 0], [0.14, 0.12, 0.14], c, limb, see=False)],
                euler=[0, 0, 25 * side]))
    elif kind == "Chase":
        c = [0.3, 0.72, 0.22, 1]
        parts = [part("Body", "Capsule", [0, 0.78, 0], [0.5, 0.34, 0.46], c, see=False)]
        parts += eyes(0.96, 0.2, 0.1, 0.17)
        parts += [part("Mouth", "Sphere", [0, 0.8, 0.23], [0.16, 0.05, 0.05], INK, see=False)]
        parts += [part("Crest%d" % k, "Cone", [0, 1.1 - 0.1 * k, -0.06 - 0.12 * k], [0.12, 0.22, 0.14],
                       shade(c, 0.62), euler=[-25 - 12 * k, 0, 0], see=False) for k in range(3)]
        for side, limb in ((1, "LeftLeg"), (-1, "RightLeg")):
            parts.append(pivot("Hip" + ("Left" if side > 0 else "Right"), [0.12 * side, 0.48, 0], [
                part("Leg", "Capsule", [0, -0.22, 0], [0.12, 0.2, 0.12], shade(c, 0.7), limb, see=False),
                part("Foot", "Capsule", [0, -0.43, 0.06], [0.14, 0.06, 0.14], shade(c, 0.55), limb, see=False,
                     euler=[90, 0, 0])]))
        for side, limb in ((1, "LeftArm"), (-1, "RightArm")):
            parts.append(pivot("Shoulder" + ("Left" if side > 0 else "Right"), [0.24 * side, 0.9, 0], [
                part("Arm", "Capsule", [0, -0.16, 0], [0.1, 0.14, 0.1], c, limb, see=False)],
                euler=[0, 0, 18 * side]))
    else:
        c = [0.6, 0.3, 0.86, 1]
        parts = [part("Body", "Sphere", [0, 0.62, 0], [0.86, 0.8, 0.86], c, see=False),
                 part("Tail", "Cone", [0, 0.26, -0.12], [0.5, 0.34, 0.5], shade(c, 0.8), euler=[180, 0, 0],
                      see=False)]
        parts += eyes(0.74, 0.34, 0.15, 0.22)
        parts += [part("Mouth", "Sphere", [0, 0.54, 0.4], [0.14, 0.09, 0.05], INK, see=False),
                  part("EarLeft", "Cone", [0.26, 1.04, -0.02], [0.18, 0.26, 0.1], shade(c, 0.65), euler=[0, 0, -30],
                       see=False),
                  part("EarRight", "Cone", [-0.26, 1.04, -0.02], [0.18, 0.26, 0.1], shade(c, 0.65),
                       euler=[0, 0, 30], see=False)]
        for side, limb in ((1, "LeftArm"), (-1, "RightArm")):
            parts.append(pivot("Wing" + ("Left" if side > 0 else "Right"), [0.4 * side, 0.72, -0.05], [
                part("Wing", "Sphere", [0.2 * side, 0, 0], [0.42, 0.08, 0.3], shade(c, 0.72), limb, see=False)],
                euler=[0, 0, -20 * side]))
    return parts


def renderer_paths(children, prefix=""):
    out = []
    for c in children:
        path = prefix + c["name"]
        if any(k["type"] == "Renderer" for k in c.get("components", [])):
            out.append(path)
        out += renderer_paths(c.get("children", []), path + "/")
    return out


ENEMY_NAMES = FIGURE_NAMES | {"PupilLeft", "PupilRight", "HornLeft", "HornRight", "ShoulderLeft",
                              "ShoulderRight", "Crest0", "Crest1", "Crest2", "Tail", "EarLeft", "EarRight",
                              "WingLeft", "WingRight"}


# --- writing --------------------------------------------------------------------------------------------

def load(path):
    with open(os.path.join(ASSETS, path)) as f:
        return json.load(f)


def save(path, doc):
    json_style.save(os.path.join(ASSETS, path), doc)


def find(node, name):
    for c in node.get("children", []):
        if c["name"] == name:
            return c
        hit = find(c, name)
        if hit:
            return hit
    return None


def main():
    for who, girl in (("Boy", False), ("Girl", True)):
        doc = load("Prefabs/Characters/%s.json" % who)
        replace_figure(doc, hero(girl, 0, 0))
        set_skin_refs(doc, girl)
        for c in doc["components"]:
            if c["type"] == "PlayerSkin":
                c["weaponType"] = [{"ref": "Weapon%d" % i} for i in range(3)]
            if c["type"] == "PlayerControl":
                c["warning"] = {"ref": "Warning"}
        # The warning round the feet while an enemy is near (PlayerControl shows it and makes it breathe).
        doc["children"] = [c for c in doc["children"] if c["name"] != "Warning"] + [{
            "name": "Warning", "active": False,
            "transform": {"position": [0, 0.06, 0], "scale": [2.1, 1, 2.1]},
            "components": [{"type": "Renderer", "mesh": "Ring", "castShadows": False,
                            "material": {"shader": "Unlit", "color": [1.0, 0.46, 0.08, 0.92]}}]}]
        save("Prefabs/Characters/%s.json" % who, doc)

    doc = load("Prefabs/ChooseCharacter.json")
    for name, girl in (("BoyDummy", False), ("GirlDummy", True)):
        node = find(doc, name)
        replace_figure(node, hero(girl, 0, 0), first=1)
        set_skin_refs(node, girl, name + "/")
    save("Prefabs/ChooseCharacter.json", doc)

    doc = load("Prefabs/MainMenu.json")
    for name, girl in (("Boy", False), ("Girl", True)):
        node = find(doc, name)
        figure = hero(girl, 0, 0, with_weapons=False)
        figure += scaled([pivot("Weapon", [0.0, 0.82, 0.3], weapon(0, WEAPON[0]))], HERO_SCALE)
        replace_figure(node, only_style(figure, 0))
    for c in doc["components"]:
        if c["type"] == "MainMenu":  # the figures the menu dresses in the equipped skins
            c["figureHair"] = [{"ref": who + "/Neck/Hair", "component": "Renderer"} for who in ("Boy", "Girl")]
            c["figureBody"] = [{"ref": who + "/Body", "component": "Renderer"} for who in ("Boy", "Girl")]
    save("Prefabs/MainMenu.json", doc)

    doc = load("Prefabs/UI/Shop.json")
    preview = find(doc, "SkinPreview")
    for c in preview["children"]:
        who, index = c["name"][:-1], int(c["name"][-1])
        if who in ("Boy", "Girl"):
            replace_figure(c, only_style(hero(who == "Girl", index, 0, with_weapons=False), index))
        elif who == "Weapon":
            c["children"] = weapon(index, WEAPON[index])
    save("Prefabs/UI/Shop.json", doc)

    for kind in ("Normal", "Chase", "Random"):
        path = "Prefabs/Enemies/Enemy_%s.json" % kind
        doc = load(path)
        kept = [c for c in doc["children"] if c["name"] not in ENEMY_NAMES]
        figure = scaled(enemy(kind), ENEMY_SCALE)
        doc["children"] = figure + kept
        for c in doc["components"]:
            if c["type"] == "Enemy":
                c["renderer"] = [{"ref": p, "component": "Renderer"} for p in renderer_paths(figure)]
        save(path, doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
