#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into OUT/<target>/ from the authored content (assets/) and
the scenario scripts (tests/scenarios/): make_seeds.py REPO OUT."""
import hashlib
import json
import pathlib
import shlex
import sys

repo, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])

# The kinds as content_fuzz.cpp numbers them (its first input byte).
KINDS = {"Template": 0, "Scene": 1, "Material": 2, "SpriteSet": 3}
RECORD, TEXTURE, SPRITE, AUDIO = 4, 5, 6, 7


def put(target, data):
    folder = out / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


scripts = sorted((repo / "tests" / "scenarios").glob("*.txt"))
for extra in ("docs/screens/shoot.txt", "tools/demo.txt"):
    if (repo / extra).exists():
        scripts.append(repo / extra)
settings = ['level=3', 'money=-1', '_data=""', 'k="a\\u00e9\\"b"', 'n=2147483647']
for path in scripts:
    text = path.read_bytes()
    put("script", text)
    first = text.decode("utf-8", "replace").split("\n", 1)[0]
    if first.startswith("# args:"):
        words = shlex.split(first[len("# args:"):])
        settings += [words[i + 1] for i, w in enumerate(words[:-1]) if w == "--set-pref"]
for s in settings:
    put("set_pref", s.encode())
    key, _, value = s.partition("=")
    if key == "_data":
        put("user_data", json.loads(value).encode())
put("user_data", json.dumps({"sound": True, "vibrate": True, "BGM": True, "tutorial": False, "boySkinUsed": 0,
                             "girlSkinUsed": 0, "weaponUsed": 0, "totalSkin": 0, "totalWeapon": 0, "level": 1,
                             "money": 100, "upgradeIncome": 1, "upgradeHP": 1, "upgradeReload": 1},
                            separators=(",", ":")).encode())
put("user_data", b'{"level":2147483647,"money":-500,"boySkinUsed":99,"totalSkin":5000000}')

for path in sorted((repo / "assets").rglob("*")):
    if not path.is_file():
        continue
    data = path.read_bytes()
    if path.suffix == ".json":
        try:
            kind = json.loads(data).get("kind", "")
        except ValueError:
            kind = ""
        put("content", bytes([KINDS.get(kind, RECORD)]) + data)
    elif path.suffix == ".png":
        put("content", bytes([TEXTURE]) + data)
        put("content", bytes([SPRITE]) + data)
    elif path.suffix == ".wav":
        put("content", bytes([AUDIO]) + data)
for target in ("user_data", "set_pref", "script", "content"):
    print(f"{target}: {len(list((out / target).iterdir()))} seeds")
