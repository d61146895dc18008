"""The animals side by side: a small scene with the twelve models of tools/scenegen/animals.py at their
enclosure size, the four lines across and the three tiers from front to back, each named, seen through the
zoo's camera angle. For the picture in docs/window.md:

    python3 tools/scenegen/gen_lineup.py            # writes docs/screenshots/scripts/animals_lineup.json
    build/app/zoo play --scene docs/screenshots/scripts/animals_lineup.json --width 1280 --height 720 \\
        --screenshot docs/screenshots/animals-lineup.png --frames 2
"""

import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import animals as A  # noqa: E402
import fields as F  # noqa: E402
from parts import mesh, world_label  # noqa: E402
from scene_tree import Node, dumps, scene_json  # noqa: E402

LINES = [("lion", ("Cat", "Lioness", "Lion")), ("monster", ("Popy", "Bat", "Orc")),
         ("unicorn", ("Donkey", "Horse", "Unicorn")), ("dinosaur", ("Little_TRex", "TRex", "Stegosaurus"))]
ROT = (40.0, 160.0, 0.0)


def kind_colours():
    """The kinds' colours as the zoo scene has them."""
    import gen_zoo as G
    return {k: G.MATERIALS[k] for _line, kinds in LINES for k in kinds}


def build():
    roots = []
    yaw = math.radians(ROT[1])
    pitch = math.radians(ROT[0])
    fwd = (math.sin(yaw) * math.cos(pitch), -math.sin(pitch), math.cos(yaw) * math.cos(pitch))
    right = (math.cos(yaw), 0.0, -math.sin(yaw))
    back = (math.sin(yaw), 0.0, math.cos(yaw))  # away from the camera, on the ground
    cam = Node("Main Camera", pos=tuple(-70 * f for f in fwd), rot=ROT, tag="MainCamera")
    cam.comp({"type": "Camera", "orthographic": True, "orthographicSize": 9.5, "nearClipPlane": -180,
              "farClipPlane": 600, "backgroundColor": [0.55, 0.78, 0.95, 1]})
    roots.append(cam)
    ground = Node("Ground", pos=(0, -0.05, 0), rot=(0, ROT[1], 0))
    ground.comp(mesh("Box", "Sand", (60, 0.1, 40)))
    roots.append(ground)
    for col, (line, kinds) in enumerate(LINES):
        for row, kind in enumerate(kinds):
            u = (col - 1.5) * 7.5
            v = (row - 1) * 7.0
            pos = (right[0] * u + back[0] * v, 0.0, right[2] * u + back[2] * v)
            s = A.LINE_SCALE[line]
            # Turned half towards the camera, so the side and the face both show.
            n = Node(kind, pos=pos, rot=(0, ROT[1] + 230, 0), scale=(s, s, s))
            A.add_model(n, kind, line)
            roots.append(n)
            label_at = (pos[0] - back[0] * 2.2, 0.1, pos[2] - back[2] * 2.2)
            holder = Node(kind + "Name", pos=label_at)
            holder.add(world_label("Label", kind.replace("_", " "), (0, 0, 0), rot=(90, ROT[1], 0), width=6, size=70,
                                   color=(0.15, 0.15, 0.2, 1)))
            roots.append(holder)
    materials = dict(kind_colours(), **A.EXTRA_MATERIALS)
    materials["Sand"] = {"color": [0.9, 0.84, 0.66, 1]}
    return scene_json("animals_lineup", "The twelve animal models side by side, written by tools/scenegen/gen_lineup.py.",
                      materials, {}, [], roots)


def main():
    out = os.path.join(F.source_dir(), "docs", "screenshots", "scripts", "animals_lineup.json")
    with open(out, "w") as f:
        f.write(dumps(build()) + "\n")
    print("wrote " + out)


if __name__ == "__main__":
    main()
