#!/usr/bin/env python3
"""Writes the level list's tiles, scenes/prefabs/LevelTile<N>.prefab, one per
hide-and-seek level, each with a small floor plan of its level drawn from
rectangles: the house's rooms, walls and big furniture (scenes/GamePlay/house.scene),
then the level's own shut doors and hiding places and a dot per baby
(scenes/GamePlay/level<N>.scene). Every hiding place is drawn alike, so the plan
never tells where a baby is. The tile's star row shows the best stars of its own
level index. Run it again after a level or the house changes:

    python3 tools/level_tiles.py            # from the repository's root
    python3 tools/level_tiles.py --check    # exit 1 when a tile is out of date
"""

import json
import math
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCENES = ROOT / "scenes"

# The plan's box inside the tile's picture, in layout units, and the house it shows.
PLAN_W, PLAN_H = 288, 192
HOUSE_W, HOUSE_D = 24.0, 16.0
UNIT = min(PLAN_W / HOUSE_W, PLAN_H / HOUSE_D)

WALL = "#5a3d6e"
FURNITURE = "#c9b8a6"
PLACE = "#ef6c00"
DOOR = "#c2185b"
BABY_ICON = "#c2185b"


def load(path):
    text = path.read_text(encoding="utf-8")
    # Comments are whole lines of // in our scene files.
    return json.loads(re.sub(r"^\s*//.*$", "", text, flags=re.M))


def turned(rotation):
    """A quarter turn about the vertical axis swaps width and depth."""
    yaw = (rotation or [0, 0, 0])[1] % 180
    return abs(yaw - 90) < 1


def rect(name, x, z, sx, sz, color, radius=0):
    """A plan rectangle centred on world (x, z), sized in metres."""
    w, h = max(sx * UNIT, 3), max(sz * UNIT, 3)
    look = {"class": "Image", "color": color}
    if radius:
        look["cornerRadius"] = radius
    return {
        "name": name,
        "components": [
            {"class": "RectLayout", "offset": [round(x * UNIT, 1), round(-z * UNIT, 1)], "size": [round(w, 1), round(h, 1)]},
            look,
        ],
    }


def blockers(node, origin=(0.0, 0.0)):
    """Every NavBlocker under node as (name, x, z, sx, sz), world positions."""
    pos = node.get("position", [0, 0, 0])
    here = (origin[0] + pos[0], origin[1] + pos[2])
    for c in node.get("components", []):
        if c.get("class") == "NavBlocker":
            sx, _, sz = c["size"]
            if turned(node.get("rotation")):
                sx, sz = sz, sx
            yield node.get("name", "Blocker"), here[0], here[1], sx, sz
    for child in node.get("children", []):
        yield from blockers(child, here)


def find(objects, name):
    for o in objects:
        if o.get("name") == name:
            return o
        found = find(o.get("children", []), name)
        if found:
            return found
    return None


def floor_color(node):
    for c in node.get("components", []):
        if c.get("class") == "ShapeSet" and c.get("parts"):
            return c["parts"][0].get("color", "#f5e6d3")
    return "#f5e6d3"


def house_parts():
    house = load(SCENES / "GamePlay" / "house.scene")["objects"]
    parts = []
    floors = find(house, "Floors")
    for room in floors.get("children", []):
        x, _, z = room.get("position", [0, 0, 0])
        parts.append(rect(room["name"], x, z, 8, 8, floor_color(room)))
    for name, x, z, sx, sz in blockers(find(house, "Furniture")):
        if sx * sz >= 0.5:  # small things would only be specks
            parts.append(rect(name, x, z, sx, sz, FURNITURE, 2))
    for name, x, z, sx, sz in blockers(find(house, "Walls")):
        parts.append(rect(name, x, z, sx, sz, WALL))
    return parts


def level_parts(index):
    objects = load(SCENES / "GamePlay" / f"level{index}.scene")["objects"]
    level = find(objects, f"Level{index}")
    parts, babies = [], 0
    for child in level.get("children", []):
        if child.get("name") == "Places":
            for place in child.get("children", []):
                x, _, z = place.get("position", [0, 0, 0])
                parts.append(rect(place["name"], x, z, 1.1, 1.1, PLACE, 4))
                babies += sum(1 for c in place.get("children", []) if c.get("prefab") == "HiddenBaby")
        else:
            for name, x, z, sx, sz in blockers(child):
                parts.append(rect(name, x, z, max(sx, 0.5), max(sz, 0.5), DOOR))
    # One badge per baby hidden in the level, in the plan's top-left corner.
    for b in range(babies):
        parts.append({
            "name": f"Baby{b + 1}",
            "components": [
                {"class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                 "offset": [8 + b * 42, 6], "size": [38, 38]},
                {"class": "Image", "color": "#ffffff", "cornerRadius": 19, "outlineColor": WALL, "outlineWidth": 3},
            ],
            "children": [{
                "name": "Face",
                "components": [
                    {"class": "RectLayout", "size": [28, 28]},
                    {"class": "Image", "icon": "baby", "color": BABY_ICON},
                ],
            }],
        })
    return parts


def tile(index, template):
    prefab = json.loads(json.dumps(template))
    icon = prefab["children"][0]
    assert icon["name"] == "Icon"
    plan = {"name": "Plan", "components": [{"class": "RectLayout", "size": [PLAN_W, PLAN_H]}],
            "children": house_parts() + level_parts(index)}
    icon["children"] = [plan] + icon.get("children", [])
    stars = prefab["children"][6]
    assert stars["name"] == "Stars"
    for c in stars["components"]:
        if c["class"] == "StarRow":
            c["level"] = index
    return prefab


HEADER = """// Generated by tools/level_tiles.py from tools/level_tile.template and
// the level's scene: the level list's tile of level index {index}, its picture a
// floor plan of the level. Edit the template or the level and run the tool again.
"""


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit("usage: level_tiles.py [--check]")
    template = load(ROOT / "tools" / "level_tile.template")
    count = 0
    while (SCENES / "GamePlay" / f"level{count}.scene").exists():
        count += 1
    if count == 0:
        sys.exit("no scenes/GamePlay/level0.scene: run from the repository")
    stale = []
    for i in range(count):
        out = SCENES / "prefabs" / f"LevelTile{i}.prefab"
        text = HEADER.format(index=i) + json.dumps(tile(i, template), indent=1) + "\n"
        if check:
            if not out.exists() or out.read_text(encoding="utf-8") != text:
                stale.append(out.name)
        else:
            out.write_text(text, encoding="utf-8")
    if check:
        if stale:
            sys.exit(f"out of date with the level scenes: {', '.join(stale)}; run python3 tools/level_tiles.py")
        print(f"{count} tiles up to date")
    else:
        print(f"wrote {count} tiles")


if __name__ == "__main__":
    main()
