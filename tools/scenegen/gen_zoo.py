#!/usr/bin/env python3
"""Writes the zoo scene, assets/scenes/zoo.json, deterministically.

    python3 tools/scenegen/gen_zoo.py                 # writes assets/scenes/zoo.json
    python3 tools/scenegen/gen_zoo.py --out FILE      # writes FILE
    python3 tools/scenegen/gen_zoo.py --check FILE    # writes a temporary file, compares it with FILE
    python3 tools/scenegen/gen_zoo.py --with UnlockItems,CollectMoney --out FILE
                                                      # also writes those later components as components

The map, the naming rules and what each later subsystem fills in are in docs/scene.md. The numbers of the
map are in layout.py, the visitor and seat routes in routes.py. Standard library only.
"""

import argparse
import math
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean when the tests run the generator
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import animals as A  # noqa: E402
import fields as F  # noqa: E402
import hud  # noqa: E402
import layout as M  # noqa: E402
import routes as R  # noqa: E402
import screens as S  # noqa: E402
from parts import (animator, audio, bind, box_collider, button, canvas_overlay, canvas_world, capsule_collider,  # noqa: E402
                   image, label, mesh, particles, rect, rigidbody, sprite, stretch, ui, world_label)
from scene_tree import Node, dumps, scene_json  # noqa: E402

# ================================================================================================
# Materials
# ================================================================================================

MATERIALS = {
    "Grass": {"color": [0.42, 0.68, 0.34, 1]},
    "Path": {"color": [0.86, 0.8, 0.66, 1]},
    "Plaza": {"color": [0.8, 0.78, 0.74, 1]},
    "Fence": {"color": [0.55, 0.4, 0.26, 1]},
    "Hedge": {"color": [0.2, 0.5, 0.22, 1]},
    "Barrier": {"color": [0.9, 0.25, 0.2, 1]},
    "LockedSign": {"color": [0.95, 0.85, 0.3, 1]},
    # The see-through gate: the entrance renderers use MainMeterial and take GateMeterial while the
    # keeper stands in a "GateEntry" volume; its colour becomes (1, 1, 1, 0.25) meanwhile.
    "MainMeterial": {"color": [0.78, 0.56, 0.36, 1]},
    "GateMeterial": {"color": [1, 1, 1, 1]},
    "GateOpen": {"color": [0.3, 0.62, 0.9, 1]},
    "Shutter": {"color": [0.45, 0.45, 0.5, 1]},
    "Booth": {"color": [0.95, 0.6, 0.25, 1]},
    "Dirt": {"color": [0.62, 0.5, 0.36, 1]},
    "LionGround": {"color": [0.9, 0.78, 0.5, 1]},
    "MonsterGround": {"color": [0.56, 0.46, 0.66, 1]},
    "UnicornGround": {"color": [0.72, 0.86, 0.72, 1]},
    "DinosourGround": {"color": [0.46, 0.58, 0.32, 1]},
    "Cave": {"color": [0.35, 0.33, 0.32, 1]},
    "GiftBox": {"color": [0.9, 0.2, 0.35, 1]},
    "PadLand": {"color": [0.3, 0.55, 0.95, 1]},
    "PadAdd": {"color": [0.35, 0.8, 0.4, 1]},
    "PadMerge": {"color": [0.95, 0.55, 0.2, 1]},
    "PadFood": {"color": [0.95, 0.82, 0.25, 1]},
    "PadShop": {"color": [0.9, 0.45, 0.75, 1]},
    "PadGlow": {"color": [1, 1, 0.7, 1]},
    "FeedingSpot": {"color": [0.7, 0.5, 0.25, 1]},
    "UnlockPad": {"color": [0.96, 0.96, 0.9, 1]},
    "Crate": {"color": [0.85, 0.52, 0.2, 1]},
    "Shelf": {"color": [0.5, 0.36, 0.22, 1]},
    # Money is gold, as the HUD's coin is: green money read as the hedges.
    "Money": {"color": [0.98, 0.8, 0.18, 1]},
    "MoneyPile": {"color": [0.7, 0.9, 0.6, 1]},
    "Keeper": {"color": [0.2, 0.45, 0.85, 1]},
    "KeeperCap": {"color": [0.95, 0.8, 0.2, 1]},
    "Marker": {"color": [1, 0.3, 0.3, 1]},
    "Arrow": {"color": [1, 0.85, 0.1, 1]},
    "Curve": {"color": [1, 1, 1, 1]},
    "Sign": {"color": [0.35, 0.25, 0.15, 1]},
    "CoffeeShop": {"color": [0.55, 0.35, 0.22, 1]},
    "IceCreamShop": {"color": [0.98, 0.7, 0.8, 1]},
    "Table": {"color": [0.85, 0.7, 0.5, 1]},
    "Seat": {"color": [0.4, 0.3, 0.25, 1]},
    "Circus": {"color": [0.85, 0.2, 0.25, 1]},
    "Board": {"color": [0.3, 0.5, 0.35, 1]},
    "BoardPlace": {"color": [0.8, 0.9, 0.8, 1]},
    "BoardMaxPlace": {"color": [0.95, 0.85, 0.4, 1]},
    "VisitorRed": {"color": [0.85, 0.3, 0.3, 1]},
    "VisitorGreen": {"color": [0.3, 0.7, 0.4, 1]},
    "VisitorBlue": {"color": [0.3, 0.5, 0.85, 1]},
    "VisitorYellow": {"color": [0.9, 0.8, 0.3, 1]},
    "Skin": {"color": [0.95, 0.78, 0.62, 1]},
    # The tiers of a line differ in colour as well as in size, and every animal stands out of its
    # enclosure's ground.
    "Cat": {"color": [0.5, 0.52, 0.58, 1]},
    "Lioness": {"color": [0.82, 0.55, 0.25, 1]},
    "Lion": {"color": [0.55, 0.28, 0.08, 1]},
    "Popy": {"color": [0.95, 0.45, 0.7, 1]},
    "Bat": {"color": [0.3, 0.25, 0.35, 1]},
    "Orc": {"color": [0.35, 0.55, 0.3, 1]},
    "Donkey": {"color": [0.6, 0.55, 0.5, 1]},
    "Horse": {"color": [0.55, 0.35, 0.2, 1]},
    "Unicorn": {"color": [0.98, 0.95, 1, 1]},
    "Little_TRex": {"color": [0.8, 0.92, 0.35, 1]},
    "TRex": {"color": [0.2, 0.38, 0.16, 1]},
    "Stegosaurus": {"color": [0.55, 0.5, 0.3, 1]},
}

# Sound clips (assets/sounds, made by tools/soundgen; the lengths are the files').
CLIPS = {
    "ButtonClick": {"file": "sounds/button_click.wav", "length": 0.08},
    "Coin": {"file": "sounds/coin.wav", "length": 0.25},
    "DrumStart": {"file": "sounds/drum_start.wav", "length": 1.5},
    "DrumEnd": {"file": "sounds/drum_end.wav", "length": 1.2},
    "LevelFail": {"file": "sounds/level_fail.wav", "length": 1.6},
    "Positive": {"file": "sounds/positive.wav", "length": 0.6},
    "Music": {"file": "sounds/music_loop.wav", "length": 12.0},
}

BOARD_LAYER = 8          # the merge board's floor: the drag ray's layer mask is 1 << 8
CAMERA_ROT = (45.0, 160.0, 0.0)
CAMERA_DISTANCE = 70.0

# The components of later subsystems that the generator writes (as comment keys unless enabled).
LATER_TYPES = ("UnlockItems", "CollectMoney", "SpawnCreate", "CrateBar", "AnimalFeed", "Box", "Fusion",
               "AnimalFusion", "newAnim", "oldAnim", "BotPlayer", "BotPlayer_Coffee", "BotPlayer_IceCream",
               "MoneySpend", "MoneyCollide", "MoneyCollect", "CameraFollow", "PinchInOut", "MaxFollow")

# Later components written as real components by default: a subsystem that registers its component
# adds its type here (the --with option adds more for one run).
ENABLED_LATER = ("BotPlayer", "CollectMoney", "MoneySpend", "MoneyCollide", "MoneyCollect", "CameraFollow",
                 "PinchInOut", "UnlockItems", "Fusion", "AnimalFusion", "SpawnCreate", "CrateBar", "AnimalFeed",
                 "BotPlayer_Coffee", "BotPlayer_IceCream", "Box", "newAnim", "oldAnim", "MaxFollow")

# A popup's close button calls the controller's close operation and then hides the popup object itself
# (scene wiring); the second binding needs the engine's object binding ("GameObject", "SetActive").
HIDE_POPUP_ON_CLOSE = True


def area_centre(a):
    return ((a[0] + a[1]) / 2, (a[2] + a[3]) / 2)


def area_size(a):
    return (a[1] - a[0], a[3] - a[2])


def p3(xz, y=0.0):
    return (xz[0], y, xz[1])


# ================================================================================================
# Small world pieces
# ================================================================================================

def block(name, centre, size, material, solid=False, active=None, shadow=False):
    """A box standing on the ground: its centre's x and z, its size; solid ones block the keeper."""
    n = Node(name, pos=(centre[0], 0.0, centre[1]), active=active)
    n.comp(mesh("Box", material, size, (0, size[1] / 2, 0), shadow))
    if solid:
        n.comp(box_collider(size, (0, size[1] / 2, 0)))
    return n


def patch(name, area, material, y=0.02, active=None):
    """A flat ground patch over an area (x0, x1, z0, z1)."""
    c, s = area_centre(area), area_size(area)
    n = Node(name, pos=(c[0], 0.0, c[1]), active=active)
    n.comp(mesh("Box", material, (s[0], 0.04, s[1]), (0, y, 0)))
    return n


def fence_ring(name, area, material, height=1.4, solid=False, thickness=0.5, active=None, gap=None):
    """Four fence sides around an area; `gap` = (side, from, to) leaves an opening in one side."""
    x0, x1, z0, z1 = area
    n = Node(name, active=active)
    sides = {
        "south": ((x0 + x1) / 2, z1, x1 - x0 + thickness, thickness),   # the side at the larger z
        "north": ((x0 + x1) / 2, z0, x1 - x0 + thickness, thickness),
        "west": (x0, (z0 + z1) / 2, thickness, z1 - z0),
        "east": (x1, (z0 + z1) / 2, thickness, z1 - z0),
    }
    for side in ("south", "north", "west", "east"):
        cx, cz, sx, sz = sides[side]
        if gap and gap[0] == side:
            lo, hi = gap[1], gap[2]
            if side in ("south", "north"):
                pieces = [((x0 + lo) / 2, lo - x0), ((hi + x1) / 2, x1 - hi)]
                for i, (px, length) in enumerate(pieces):
                    if length > 0.1:
                        n.add(block("%s%d" % (side.capitalize(), i + 1), (px, cz), (length, height, thickness),
                                    material, solid))
            else:
                pieces = [((z0 + lo) / 2, lo - z0), ((hi + z1) / 2, z1 - hi)]
                for i, (pz, length) in enumerate(pieces):
                    if length > 0.1:
                        n.add(block("%s%d" % (side.capitalize(), i + 1), (cx, pz), (thickness, height, length),
                                    material, solid))
            continue
        n.add(block(side.capitalize(), (cx, cz), (sx, height, sz), material, solid))
    return n


def arrow(name, pos, active=None):
    """A tutorial arrow: a bouncing marker above its goal."""
    n = Node(name, pos=pos, active=active)
    n.comp(sprite("guide_arrow_down", (2.4, 2.4), (1, 0.85, 0.1, 1)))
    n.comp(mesh("Box", "Arrow", (0.5, 1.6, 0.5), (0, 1.2, 0)))
    n.comp(animator("bounce"))
    return n


def sound(name, pos=None):
    n = Node(name, pos=pos)
    n.comp(audio("Coin"))
    return n


def pad(name, tag, pos, material, caption, glow_on_self=False, active=None, sparkle=False):
    """A pad: a trigger volume recognised by tag. The land and add pads pulse with an animator in a
    child, the merge pad with one on itself (the shop glow)."""
    n = Node(name, pos=pos, tag=tag, active=active)
    n.comp(box_collider((5, 2, 5), (0, 1, 0), trigger=True))
    n.comp(mesh("Box", material, (5, 0.1, 5), (0, 0.05, 0)))
    if glow_on_self:
        n.comp(animator("pulse", enabled=False))
    else:
        g = n.add(Node("Glow"))
        g.comp(mesh("Box", "PadGlow", (5.6, 0.06, 5.6), (0, 0.03, 0)))
        g.comp(animator("pulse", enabled=False))
    n.add(world_label("Caption", caption, (0, 0.15, 0), rot=(90, 160, 0), width=4.5, size=70))
    if sparkle:
        n.add(Node("Sparkle", pos=(0, 0.5, 0))).comp(particles((1, 1, 0.6, 1), 1.5, loop=True))
    return n


def unlock_pad(name, pos, kind, price, active_obj, old=None, collide=None, people=0, tutorial_done=True,
               caption="", active=None):
    """An unlock pad: a trigger volume with its pulse, its sound, the price text and the money effect.
    Its UnlockItems component belongs to the unlock-pad subsystem; the values here are the scene's."""
    n = Node(name, pos=pos, active=active)
    n.comp(box_collider((5, 2, 5), (0, 1, 0), trigger=True))
    n.comp(mesh("Box", "UnlockPad", (5, 0.1, 5), (0, 0.05, 0)))
    n.comp(animator("pulse"))
    n.comp(audio("Coin"))
    price_text = n.add(world_label("Price", str(price), (0, 0.15, -0.6), rot=(90, 160, 0), width=4.5, size=90,
                                   color=(0.15, 0.15, 0.15, 1)))
    if caption:
        n.add(world_label("Caption", caption, (0, 0.15, 1.4), rot=(90, 160, 0), width=4.5, size=55,
                          color=(0.15, 0.15, 0.15, 1)))
    # The money effect: shown while the keeper pays, it plays from its first showing on.
    vfx = n.add(Node("DollerVfx", pos=(0, 1, 0), active=False))
    effect = particles((0.3, 0.9, 0.3, 1), 1.0, loop=True)
    effect["playOnAwake"] = True
    vfx.comp(effect)
    n.add_later("UnlockItems", {
        "Items": kind, "OldObj": old, "ActiveObj": active_obj, "Collide": collide, "ItemValue": price,
        "people": people, "moneytext": price_text.child("Text"), "isTutorialDone": tutorial_done, "DollerVfx": vfx})
    return n


def locked_sign(name, pos, caption):
    n = Node(name, pos=pos)
    n.add(block("Post", (0, 0), (0.3, 2.5, 0.3), "Sign"))
    b = n.add(Node("Board", pos=(0, 2.6, 0)))
    b.comp(mesh("Box", "LockedSign", (3.2, 1.4, 0.2)))
    b.add(world_label("Text", caption, (0, 0, 0.15), rot=(0, 180, 0), width=3.0, size=45,
                      color=(0.1, 0.1, 0.1, 1)))
    return n


def points_container(name, pts, y=0.0, prefix="P"):
    """A container of scene points at their world positions (the container stands at the origin)."""
    n = Node(name)
    width = 2 if len(pts) <= 100 else 3
    for i, p in enumerate(pts):
        n.add(Node("%s%0*d" % (prefix, width, i), pos=(p[0], y, p[1])))
    return n


# ================================================================================================
# Templates
# ================================================================================================

ANIMALS = [
    # kind, line, tier, template field, template name, material, body size, enclosure scale
    ("Cat", "lion", 1, "cat", (0.5, 0.45, 0.9), 2.0),
    ("Lioness", "lion", 2, "lioness", (0.6, 0.55, 1.1), 2.0),
    ("Lion", "lion", 3, "lion", (0.7, 0.65, 1.3), 2.0),
    ("Popy", "monster", 1, "Popy", (2.0, 2.2, 2.0), 0.5),
    ("Bat", "monster", 2, "Bat", (3.0, 1.6, 2.0), 0.5),
    ("Orc", "monster", 3, "orc", (2.6, 3.6, 2.0), 0.5),
    ("Donkey", "unicorn", 1, "Donkey", (0.8, 1.0, 1.6), 1.0),
    ("Horse", "unicorn", 2, "Horce", (0.9, 1.2, 1.9), 1.0),
    ("Unicorn", "unicorn", 3, "Unicorn", (0.9, 1.3, 2.0), 1.0),
    ("Little_TRex", "dinosaur", 1, "Little_TRex", (1.6, 2.2, 3.0), 0.5),
    ("TRex", "dinosaur", 2, "TRex", (2.4, 3.4, 4.6), 0.5),
    ("Stegosaurus", "dinosaur", 3, "Stegosaurus", (2.4, 2.6, 5.2), 0.5),
]
BOARD_SCALE = {"Cat": 4, "Lioness": 4, "Lion": 4, "Popy": 1, "Bat": 0.8, "Orc": 0.8, "Donkey": 2, "Horse": 2.5,
               "Unicorn": 2.5, "Little_TRex": 1, "TRex": 1, "Stegosaurus": 0.8}
VISITOR_LOOKS = [("Visitor1", "VisitorRed", 1.0), ("Visitor2", "VisitorGreen", 0.95),
                 ("Visitor3", "VisitorBlue", 1.05), ("Visitor4", "VisitorYellow", 0.9)]
WALK_POINTS = 10  # the length of every enclosure's walk-point rings and of every walker's own list
VISITOR_SPEED = 6
VISITOR_WATCH = 9


def money_template():
    t = Node("MoneyPrefab")
    t.template = True
    # Lies flat on a pile (rotation (0, 90, 90) under a collection turned by (90, 0, 0)) and on the
    # carried stack (rotation (0, 90, 0), scale 0.5): long side along x, 0.45 thick along y.
    t.comp(mesh("Box", "Money", (1.0, 0.45, 0.6)))
    for flight in ("MoneySpend", "MoneyCollide", "MoneyCollect"):
        t.add_later(flight, {"enabled": False, "obj": None})
    return t


CRATE_HEIGHT = 0.44  # just under the carried stack's step of 0.45, so a carried column reads as crates


def crate_node(name, pos=None):
    n = Node(name, pos=pos, tag="FoodCreate")
    n.comp(box_collider((1.2, 0.8, 1.2), (0, 0.4, 0), trigger=True))
    n.comp(rigidbody(kinematic=True, gravity=False))
    n.comp(mesh("Box", "Crate", (1.1, CRATE_HEIGHT, 1.1), (0, CRATE_HEIGHT / 2, 0), shadow=True))
    n.comp(audio("ButtonClick"))
    n.add_later("AnimalFeed", {"enabled": False, "animal": None, "isLion": False, "isMonster": False,
                               "isUnicorn": False, "isDinosour": False})
    return n


def crate_template():
    t = crate_node("Crate")
    t.template = True
    return t


def ring_canvas(parent):
    """The ticket-stop ring above a visitor: a world-space canvas with a filled image."""
    c = parent.add(Node("roundBarCanvas", pos=(0, 2.7, 0), rot=CAMERA_ROT, scale=(0.012, 0.012, 0.012),
                        active=False))
    c.comp(rect(size=(100, 100))).comp(canvas_world())
    c.add(ui("RingBack", rect(size=(100, 100)), image("ring", (0, 0, 0, 0.35))))
    bar = c.add(ui("RoundBar", rect(size=(100, 100)), image("ring", (0.3, 0.9, 0.3, 1), fill="Radial360",
                                                              fill_amount=0)))
    return c, bar


def visitor_model(t, material, height, sit=False):
    model = t.add(Node("Model"))
    bools = [("Idle", True), ("Walk", False)] + ([("Sit", False)] if sit else [])
    model.comp(animator("visitor", bools=bools))
    model.comp(mesh("Capsule", material, (0.9, 1.9 * height, 0.9), (0, 0.95 * height, 0), shadow=True))
    head = model.add(Node("Head", pos=(0, 2.05 * height, 0)))
    head.comp(mesh("Sphere", "Skin", (0.6, 0.6, 0.6)))
    return model


def home_route_template():
    """The visitor templates' own L waypoints. A template refers only to its own objects and to other
    templates, so the route is a template of points at their world positions (its root at the origin);
    a visitor walks to their positions like to any scene point."""
    t = points_container("HomeRoute", R.home_route())
    t.template = True
    return t


def visitor_template(name, material, height, home):
    t = Node(name)
    t.template = True
    t.comp(capsule_collider(0.45, 1.9 * height, (0, 0.95 * height, 0), trigger=True))
    visitor_model(t, material, height)
    ring, bar = ring_canvas(t)
    t.add_later("BotPlayer", {"Path": list(home.children), "speed": VISITOR_SPEED,
                              "CurrentPathPointTime": VISITOR_WATCH, "RoundBar": bar, "roundBarCanvas": ring})
    return t


def shop_visitor_template(shop, index, seat_yaw):
    """Shop visitor index (1 ... 12) of a shop; its flag picks seat route `index`."""
    prefix = "Coffee" if shop == "coffee" else "IceCream"
    look = VISITOR_LOOKS[(index - 1) % 4]
    t = Node("%sVisitor%d" % (prefix, index))
    t.template = True
    t.comp(capsule_collider(0.45, 1.9 * look[2], (0, 0.95 * look[2], 0), trigger=True))
    visitor_model(t, look[1], look[2], sit=True)
    ring, bar = ring_canvas(t)
    flag = ("coffeepath%dDone" if shop == "coffee" else "IceCreampath%dDone") % index
    kind = "BotPlayer_Coffee" if shop == "coffee" else "BotPlayer_IceCream"
    t.add_later(kind, {"Path": [None] * M.SHOP_L, "speed": VISITOR_SPEED, "Rotatespeed": 5,
                       "CurrentPathPointTime": 6, "RoundBar": bar, "roundBarCanvas": ring,
                       "quaternion": [0, seat_yaw, 0], flag: True})
    return t


def animal_template(kind, line, tier, body, scale, next_kind):
    t = Node(kind, scale=(scale, scale, scale))
    t.template = True
    bools = [("Idle", False), ("Run", False), ("Jump", True)]
    t.comp(animator("animal", bools=bools))
    t.comp(audio("Positive"))
    # The merge board enables the collider of a gathered tier-1 or tier-2 token (the return disables it);
    # a top-tier animal keeps the template's, so one made on the board can be dragged onto another.
    t.comp(box_collider(body, (0, body[1] / 2, 0), enabled=(tier == 3)))
    t.comp(rigidbody(kinematic=True, gravity=False))
    # What the player sees: the kind's own model (renderers only; the box above is what the game and the
    # merge board's drag ray meet).
    A.add_model(t, kind, line)
    arrow_node = t.add(Node("Arrow", pos=(0, 1.69, 1.47)))
    arrow_node.comp(sprite("tap_arrow", (1, 1), enabled=False))
    first = t.add(Node("FirstParticle", pos=(0, 0.5, 0), active=False))
    first.comp(particles((1, 1, 1, 1), 1.0))
    second = t.add(Node("SecondParticle", pos=(0, 0.5, 0), active=False))
    second.comp(particles((1, 0.8, 0.2, 1), 1.0))
    t.notes["TypeOfAnimals"] = {"line": line, "tier": tier}
    return t, {"Animals": kind, "animal": next_kind, "layerMask": 1 << BOARD_LAYER, "distance": 50.0,
               "pos": [0, 1, 0], "Arrow": arrow_node, "tapArrow": "tap_arrow", "FirstParticle": first,
               "SecondParticle": second, "enabled": False}


def build_templates():
    templates = {"MoneyPrefab": money_template(), "Crate": crate_template(), "HomeRoute": home_route_template(),
                 "FlyingCoin": S.flying_coin_template()}
    for name, material, height in VISITOR_LOOKS:
        templates[name] = visitor_template(name, material, height, templates["HomeRoute"])
    for shop in ("coffee", "icecream"):
        for i, (_, _, yaw, _, _) in enumerate(R.seats(shop)):
            t = shop_visitor_template(shop, i + 1, yaw)
            templates[t.name] = t
    animal_nodes = {}
    pending = []
    for i, (kind, line, tier, _field, body, scale) in enumerate(ANIMALS):
        next_kind = ANIMALS[i + 1][0] if tier < 3 else None
        t, fusion = animal_template(kind, line, tier, body, scale, next_kind)
        animal_nodes[kind] = t
        pending.append((t, fusion, kind))
    for t, fusion, kind in pending:
        fusion = dict(fusion)
        fusion["animal"] = animal_nodes[fusion["animal"]] if fusion["animal"] else None
        t.add_later("Fusion", fusion)
        walker = "oldAnim" if kind in ("Donkey", "Horse") else "newAnim"
        t.add_later(walker, {"Path": [None] * WALK_POINTS, "CurrentPathPointTime": 3})
        templates[kind] = t
    return templates


# ================================================================================================
# The world
# ================================================================================================

class Zoo:
    def __init__(self):
        self.T = build_templates()
        self.roots = []
        self.pc = {}        # PlayerController fields
        self.hud = {}       # ScreenContainer fields
        self.feeding_spots = {}
        self.hide_popup_on_close = HIDE_POPUP_ON_CLOSE
        self.level = Node("Level")  # the level flow; the menus bind to it before it is built

    def root(self, node):
        if any(r.name == node.name for r in self.roots):
            raise ValueError("two roots are named " + node.name)
        self.roots.append(node)
        return node

    # ---- ground, fences, paths -----------------------------------------------------------------
    def build_ground(self):
        gx, gz = M.GROUND["x"], M.GROUND["z"]
        g = Node("Ground", pos=((gx[0] + gx[1]) / 2, -0.5, (gz[0] + gz[1]) / 2))
        size = (gx[1] - gx[0], 1.0, gz[1] - gz[0])
        g.comp(box_collider(size)).comp(mesh("Box", "Grass", size))
        self.root(g)

        fx, fz = M.FENCE["x"], M.FENCE["z"]
        fence = self.root(Node("ZooFence"))
        # The keeper stays inside: invisible walls on all four sides (the front one stands behind the
        # entrance's wall and gates, which visitors walk through).
        for name, c, s in (("FrontFence", ((fx[0] + fx[1]) / 2, fz[1] + 0.5), (fx[1] - fx[0], 4, 1)),
                           ("BackFence", ((fx[0] + fx[1]) / 2, fz[0]), (fx[1] - fx[0], 4, 1)),
                           ("WestFence", (fx[0], (fz[0] + fz[1]) / 2), (1, 4, fz[1] - fz[0])),
                           ("EastFence", (fx[1], (fz[0] + fz[1]) / 2), (1, 4, fz[1] - fz[0]))):
            n = fence.add(Node(name, pos=(c[0], 0, c[1])))
            n.comp(box_collider(s, (0, 2, 0)))
            if name != "FrontFence":
                n.comp(mesh("Box", "Hedge", (s[0], 2.0, s[2]), (0, 1, 0)))

        paths = self.root(Node("Paths"))
        for name, area, material in M.PATHS:
            paths.add(patch(name, area, material, y=0.01))

    # ---- entrance --------------------------------------------------------------------------------
    def build_entrance(self):
        e = self.root(Node("Entrance"))
        z = M.FRONT_Z
        # The canopy beam over the gate row is the first renderer of Walls; posts between the gates.
        walls = e.add(Node("Walls", pos=(-2.0, 0, z)))
        walls.comp(mesh("Box", "MainMeterial", (116, 1.2, 1.2), (0, 5.2, 0), shadow=True))
        xs = sorted(M.GATE_X.values()) + [M.EXIT_X]
        posts = [-60.0] + [(a + b) / 2 for a, b in zip(xs, xs[1:])] + [56.0]
        for i, px in enumerate(posts):
            walls.add(block("Post%d" % (i + 1), (px + 2.0, 0), (1.4, 5.2, 1.4), "MainMeterial"))
        title = e.add(Node("Title", pos=(-9.0, 6.0, z)))
        title.comp(mesh("Box", "MainMeterial", (30, 5, 0.8), (0, 2.5, 0)))
        title.add(world_label("Name", "ZOO", (0, 2.5, 0.5), rot=(0, 180, 0), width=28, size=320,
                              color=(1, 0.95, 0.8, 1)))
        exit_arch = e.add(Node("Exit", pos=(M.EXIT_X, 0, z)))
        exit_arch.comp(mesh("Box", "MainMeterial", (8, 1.5, 1.5), (0, 6.5, 0)))
        exit_arch.add(world_label("Name", "EXIT", (0, 6.5, 0.8), rot=(0, 180, 0), width=7, size=120))
        # The see-through volume along the inside of the front: its own renderer is the threshold.
        entry = e.add(Node("GateEntry", pos=(-2.0, 0, z - 5.5), tag="GateEntry"))
        entry.comp(box_collider((116, 4, 9), (0, 2, 0), trigger=True))
        entry.comp(mesh("Box", "MainMeterial", (116, 0.05, 1.0), (0, 0.03, 4.2)))
        self.pc.update({"Walls": walls, "Title": title, "Exit": exit_arch,
                        "GateMeterial": "GateMeterial", "MainMeterial": "MainMeterial"})

        spawn = e.add(Node("npcSpawn", pos=M.SPAWN))
        self.pc["npcSpawn"] = spawn

        gates = e.add(Node("Gates"))
        shutters = e.add(Node("Shutters"))
        booths = e.add(Node("TicketBooths"))
        pads = e.add(Node("GatePads"))
        prices = {1: 100, 2: 2000, 3: 5000, 4: 10000, 5: 20000, 6: 50000, 7: 100000}
        for k in range(1, 8):
            gx = M.GATE_X[k]
            name = "Gate" if k == 1 else "Gate%d" % k
            g = gates.add(Node(name, pos=(gx, 0, z), active=False))
            g.add(block("PostL", (-2.6, 0), (0.5, 4.2, 0.8), "GateOpen"))
            g.add(block("PostR", (2.6, 0), (0.5, 4.2, 0.8), "GateOpen"))
            g.add(block("Turnstile", (0, 0), (0.4, 1.1, 0.4), "GateOpen"))
            g.add(world_label("Number", str(k), (0, 4.6, 0.5), rot=(0, 180, 0), width=2, size=150))
            self.pc[name] = g
            shutter = shutters.add(block("Shutter%d" % k, (gx, z), (5.0, 3.6, 0.3), "Shutter"))
            booths.add(block("Booth%d" % k, (gx + 3.6, z + 4.0), (1.6, 2.6, 1.6), "Booth", shadow=True))
            pad_name = "GateUnlock" if k == 1 else "Gate%dUnlock" % k
            p = pads.add(unlock_pad(pad_name, (gx, 0, M.GATE_PAD_Z), "Gate", prices[k], g, collide=shutter,
                                    people=30, caption="Gate %d" % k))
            if k > 1:
                self.pc[pad_name] = p
            else:
                self.first_gate_pad = p

    # ---- enclosures ------------------------------------------------------------------------------
    LINES = {
        "lion": dict(place="LionPlace", A="lionA", B="lionB", C="lionC", BG="BG", cave="LionCave",
                     spawn="LionSpwan", box="LionBox", crateB="LionCrateB", crateC="LionCrateC", path="LionPath",
                     pathNew="LionPath_New", land="lionLandShop", add="lionAddShop", merge="lionMergeShop",
                     landTag="LionUpgrade", addTag="LionAnimal", mergeTag="LionMarge", foodTag="LionFood",
                     ground="LionGround", title="Lions"),
        "monster": dict(place="MonsterPlace", A="MonsterA", B="MonsterB", C="MonsterC", BG="MonsterBG",
                        cave="MonsterCave", spawn="MonsterSpwan", box="MonsterBox", crateB="MonsterCrateB",
                        crateC="MonsterCrateC", path="MonsterPath", pathNew="MonsterPath_New",
                        land="MonsterLandShop", add="MonsterAddShop", merge="MonsterMergeShop",
                        landTag="MonsterUpgrade", addTag="MonsterAnimal", mergeTag="MonsterMerge",
                        foodTag="MonsterFood", ground="MonsterGround", title="Monsters",
                        unlock="MonsterUnlock", unlockKind="Monster", unlockPrice=3000),
        "unicorn": dict(place="UnicornPlace", A="UnicornA", B="UnicornB", C="UnicornC", BG="UnicornBG",
                        cave="UnicornCave", spawn="UnicornSpwan", box="UnicornBox", crateB="UnicornCrateB",
                        crateC="UnicornCrateC", path="UnicornPath", pathNew="UnicornPath_New",
                        land="UnicornLandShop", add="UnicornAddShop", merge="UnicornMergeShop",
                        landTag="UnicornUpgrade", addTag="UnicornAnimal", mergeTag="UnicornMerge",
                        foodTag="UnicornFood", ground="UnicornGround", title="Unicorns",
                        unlock="UnicornUnlock", unlockKind="Unicorn", unlockPrice=8000),
        "dinosaur": dict(place="DinosourPlace", A="DinosourA", B="DinosourB", C="DinosourC", BG="DinosourBG",
                         cave="DinosourCave", spawn="DinosourSpwan", box="DinosourBox", crateB="DinosourCrateB",
                         crateC="DinosourCrateC", path="DinosourPath", pathNew="DinosourPath_New",
                         land="DinosourLandShop", add="DinosourAddShop", merge="DinosourMergeShop",
                         landTag="DinosourUpgrade", addTag="DinosourAnimal", mergeTag="DinosourMerge",
                         foodTag="DinosourFood", ground="DinosourGround", title="Dinosaurs",
                         unlock="DinosaurUnlock", unlockKind="Dinosour", unlockPrice=20000),
    }
    # Pads that open an enclosure's land, add and merge pads: (object name, kind, price, caption).
    PAD_UNLOCKS = {
        "lion": (("landShopUnlock", "LionLand", 200), ("AnimalShopUnlock", "LionAdd", 300),
                 ("MergeShopUnlock", "LionFusion", 500)),
        "monster": (("MonsterLandUnlock", "MonsterLand", 500), ("MonsterAddUnlock", "MonsterAdd", 1000),
                    ("MonsterMergeUnlock", "MonsterFusion", 1500)),
        "unicorn": (("UnicornLandUnlock", "UnicornLand", 1000), ("UnicornAddUnlock", "UnicornAdd", 2000),
                    ("UnicornMergeUnlock", "UnicornFusion", 3000)),
        "dinosaur": (("DinosourLandUnlock", "DinosourLand", 2000), ("DinosourAddUnlock", "DinosourAdd", 3000),
                     ("DinosourMergeUnlock", "DinosourFusion", 5000)),
    }

    def stage_area(self, line, size):
        a = M.enclosure_point(line, 0, 0)
        b = M.enclosure_point(line, size, size)
        return (min(a[0], b[0]), max(a[0], b[0]), min(a[2], b[2]), max(a[2], b[2]))

    def build_enclosure(self, line):
        n = self.LINES[line]
        ep = lambda u, v, y=0.0: M.enclosure_point(line, u, v, y)  # noqa: E731
        place = self.root(Node(n["place"], active=(line == "lion")))
        self.pc[n["place"]] = place
        s = M.ENCLOSURE_SIZE

        # Land stages: A (level 0: the bare plot), B (level 1), C (level 2); BG fills the level-2
        # extension until it is bought.
        for key, size, active in (("A", M.STAGE_A, True), ("B", M.STAGE_B, False), ("C", s, False)):
            area = self.stage_area(line, size)
            stage = place.add(Node(n[key], active=active))
            stage.add(patch("Ground", area, n["ground"] if key != "A" else "Dirt", y=0.03))
            stage.add(fence_ring("Fence", area, "Fence", height=1.3))
            self.pc[n[key]] = stage
        bg = place.add(Node(n["BG"]))
        for i, (u, v) in enumerate(((44, 10), (44, 26), (44, 42), (10, 44), (26, 44), (40, 46))):
            x, _, z = ep(u, v)
            bg.add(block("Bush%d" % (i + 1), (x, z), (5, 2.2, 5), "Hedge", shadow=True))
        self.pc[n["BG"]] = bg

        # The solid fence: the keeper never enters an enclosure. For the unicorn line it is the
        # level-2 object UnicornCCollider (hidden for 2.5 s while the level-2 land is bought).
        fence_name = "UnicornCCollider" if line == "unicorn" else n["place"].replace("Place", "") + "Fence"
        fence = place.add(Node(fence_name))
        area = self.stage_area(line, s)
        for side in fence_ring("Walls", area, "Fence", height=2.0, solid=True, thickness=0.6).children:
            side.components = [c for c in side.components if c["type"] == "BoxCollider"]
            side.parent = None
            fence.add(side)
        if line == "unicorn":
            self.pc["UnicornCCollider"] = fence

        cave_pos = ep(26, 20)
        cave = place.add(Node(n["cave"], pos=cave_pos))
        rock = cave.add(Node("Rock"))
        rock.comp(mesh("Sphere", "Cave", (7, 4.5, 6), (0, 1.2, 0), shadow=True))
        spawn_world = ep(17, 20)
        cave.add(Node(n["spawn"], pos=(spawn_world[0] - cave_pos[0], 0, spawn_world[2] - cave_pos[2])))
        self.pc[n["cave"]] = cave
        self.pc[n["spawn"]] = cave.child(n["spawn"])

        box_pos = ep(15, 14, 5.0)
        box = place.add(Node(n["box"], pos=box_pos, active=False))
        box.comp(mesh("Box", "GiftBox", (1.4, 1.4, 1.4), (0, 0.7, 0), shadow=True))
        box.comp(box_collider((1.4, 1.4, 1.4), (0, 0.7, 0)))
        box.comp(rigidbody(kinematic=True, gravity=False))
        box.comp(animator("giftbox"))
        conf = box.add(Node("Confiti", pos=(0, 1.2, 0)))
        conf.comp(particles((1, 0.4, 0.7, 1), 1.5))
        box.add_later("Box", {"confiti": conf})
        self.pc[n["box"]] = box

        # Crate targets: a delivery hands crate i to target i; 30 per level. The capacity price doubles
        # from 500, so a capacity of 30 costs more coins than a wallet can hold; a taller stack wraps
        # round the targets (docs/scene.md).
        # Levels 0 and 1 share the first set, so it lies in stage A (v 0 ... 20); the level-2 set lies in
        # stage C by the feeding spot.
        for key, v0 in (("crateB", 12.0), ("crateC", 28.0)):
            pts = []
            for row in range(M.CRATE_TARGET_ROWS):
                for col in range(M.CRATE_TARGET_COLUMNS):
                    x, _, z = ep(2 + col * 1.3, v0 + row * 1.6)
                    pts.append((x, z))
            c = place.add(points_container(n[key], pts, y=0.3, prefix="T"))
            self.pc[n[key]] = list(c.children)

        # Walk points: a ring inside stage B (level 1) and a larger one inside stage C (level 2), each of
        # WALK_POINTS: a walker copies a ring into its own list of that length, and a shorter ring would
        # leave empty entries at its end, where the animal would stop for good.
        for key, centre, radius, count in (("path", 18.0, 11.0, WALK_POINTS), ("pathNew", 26.0, 18.0, WALK_POINTS)):
            pts = []
            for i in range(count):
                a = 2 * math.pi * i / count
                x, _, z = ep(centre + radius * math.cos(a), centre + radius * math.sin(a))
                pts.append((x, z))
            c = place.add(points_container(n[key], pts))
            self.pc[n[key]] = list(c.children)

        # Pads in the strip beside the boulevard: land, add and merge (shown by their unlock pads), the
        # feeding spot, and the unlock pads of the three pads.
        pads = {}
        for key, material, caption in (("land", "PadLand", "LAND"), ("add", "PadAdd", "ANIMAL"),
                                       ("merge", "PadMerge", "MERGE")):
            pos = ep(M.PAD_U, M.PAD_V[key])
            p = place.add(pad(n[key], n[key + "Tag"], pos, material, caption, glow_on_self=(key == "merge"),
                              active=False, sparkle=(line == "lion")))
            pads[key] = p
            self.pc[n[key]] = p
        feed = place.add(Node(n["foodTag"] + "Spot", pos=ep(M.PAD_U, M.PAD_V["food"]), tag=n["foodTag"]))
        feed.comp(box_collider((5, 2, 4), (0, 1, 0), trigger=True))
        feed.comp(mesh("Box", "FeedingSpot", (5, 0.1, 4), (0, 0.05, 0)))
        feed.comp(audio("Positive"))
        feed.add(world_label("Caption", "FEED", (0, 0.15, 0), rot=(90, 160, 0), width=4, size=80))
        self.feeding_spots[line] = feed

        for (name, kind, price), key in zip(self.PAD_UNLOCKS[line], ("land", "add", "merge")):
            up = place.add(unlock_pad(name, ep(M.PAD_U, M.PAD_V[key]), kind, price, pads[key], people=2,
                                      tutorial_done=(line != "lion"), caption=key.upper()))
            if line == "lion":
                self.pc[name] = up

        title = place.add(Node("Sign", pos=ep(-1.5, -2.0)))
        title.add(world_label("Text", n["title"], (0, 3, 0), rot=(20, 160, 0), width=10, size=110,
                              color=(0.2, 0.15, 0.1, 1)))

        if line != "lion":
            # Locked: a barrier round the plot and its pad strip, a sign, and the enclosure's unlock pad.
            x0, x1, z0, z1 = self.stage_area(line, s)
            strip = M.enclosure_point(line, -10, 0)[0]
            locked = (min(x0, strip), max(x1, strip), z0, z1)
            barrier = self.root(fence_ring(n["place"].replace("Place", "") + "Barrier", locked, "Barrier",
                                           height=1.2, solid=True))
            sign = self.root(locked_sign(n["place"].replace("Place", "") + "LockedSign",
                                         ep(M.PAD_U, 3.0), "LOCKED"))
            zpad = M.UNLOCK_PAD_Z[line]
            upos = (ep(M.PAD_U, 0)[0], 0.0, zpad)
            u = self.root(unlock_pad(n["unlock"], upos, n["unlockKind"], n["unlockPrice"], place, old=sign,
                                     collide=barrier, people=10, caption=n["title"].upper()))
            self.pc[n["unlock"]] = u

    # ---- food, money, shops, circus ----------------------------------------------------------------
    def build_money_area(self):
        a = M.MONEY_AREA
        c = area_centre(a)
        shop = self.root(Node("MoneyShop", active=False))
        shop.add(patch("Ground", a, "MoneyPile", y=0.03))
        shop.add(block("Counter", (c[0], a[2] + 1.5), (8, 1.2, 1.5), "Booth", shadow=True))
        pile = shop.add(Node("MoneyPile", pos=(c[0], 0, c[1] + 1.0)))
        pile.comp(box_collider((7, 2, 6), (0, 1, 0), trigger=True))
        pile.comp(mesh("Box", "Plaza", (6.5, 0.06, 5.5), (0, 0.04, 0)))
        pile.add_later("CollectMoney", {"collactable": "Money"})
        col, drops = self.money_collection(pile, "collection", "MoneyDrop")
        snd = shop.add(sound("MoneyCollectSound", (c[0], 0, c[1])))
        self.pc.update({"MoneyShop": shop, "collection": col, "moneyCollectPoint": drops, "moneyCollect": snd})

        barrier = self.root(fence_ring("MoneyShopBarrier", a, "Barrier", height=1.2, solid=True))
        u = self.root(unlock_pad("CollectMoneyUnlock", (c[0], 0, a[3] + 3.5), "CollectMoney", 300, shop,
                                 collide=barrier, people=5, tutorial_done=False, caption="MONEY"))
        self.pc["CollectMoneyUnlock"] = u

    def money_collection(self, pile, name, drop_prefix):
        """A money pile's parent of dropped money and its four drop points. The parent is turned by
        (90, 0, 0), so its local -z is up: the drops pile up 0.5 per object and start at z = -0.2."""
        col = pile.add(Node(name, pos=(0, 0.05, 0), rot=(90, 0, 0)))
        drops = []
        for i, (x, y) in enumerate(((-1.2, -1.0), (1.2, -1.0), (-1.2, 1.0), (1.2, 1.0))):
            drops.append(col.add(Node("%s%d" % (drop_prefix, i + 1), pos=(x, y, -0.2))))
        return col, drops

    def build_food_area(self):
        a = M.FOOD_AREA
        c = area_centre(a)
        shop = self.root(Node("FoodShop", active=False))
        shop.add(patch("Ground", a, "Dirt", y=0.03))
        shelf = shop.add(Node("CrateShelf", pos=(c[0], 0, -34.0)))
        shelf.add(block("Shelf", (0, -1.2), (12.5, 0.25, 1.4), "Shelf"))
        crates_parent = shelf.add(Node("Crates"))
        bars_parent = shelf.add(Node("CrateBars"))
        crates, bars, positions = [], [], []
        for i in range(6):
            x = -5.0 + 2.0 * i
            crate = crates_parent.add(crate_node("Crate%d" % (i + 1), pos=(x, 0.0, 0.0)))
            crates.append(crate)
            positions.append([c[0] + x, 0.0, -34.0])
            # The slot's first image is its fill: the re-grow shows it, the CrateBar beside it fills it.
            bar = bars_parent.add(Node("CrateBar%d" % (i + 1), pos=(x, 2.2, 0), rot=CAMERA_ROT,
                                       scale=(0.01, 0.01, 0.01)))
            bar.comp(rect(size=(170, 40))).comp(canvas_world())
            b = bar.add(ui("Bar", rect(size=(170, 40)), image("bar", (0.4, 0.9, 0.3, 1), enabled=False,
                                                              fill="Horizontal", fill_amount=0)))
            b.add_later("CrateBar", {"enabled": False, "count": 0, "multiple": 0})
            bars.append(bar)
        shelf.add_later("SpawnCreate", {"crate": crates, "crateBar": bars, "createPos": positions,
                                        "ItemPref": self.T["Crate"], "parent": crates_parent})
        self.crate_shelf = shelf
        up = shop.add(pad("FoodUpgradePad", "FoodUpgrade", (a[1] - 5.0, 0, a[3] - 5.0), "PadFood", "FOOD"))
        food_popup = up.add(Node("foodPopup", pos=(0, 1.0, 0)))
        sign = shop.add(Node("FoodCapacityUnlock", pos=(a[1] - 5.0, 0, a[3] - 9.5)))
        sign.add(block("Post", (0, 0), (0.3, 2.2, 0.3), "Sign"))
        sign.add(world_label("Text", "UPGRADE", (0, 2.6, 0), rot=(20, 160, 0), width=5, size=70,
                             color=(0.95, 0.85, 0.2, 1)))
        self.pc.update({"FoodShop": shop, "foodPopup": food_popup, "FoodCapacityUnlock": sign})

        barrier = self.root(fence_ring("FoodShopBarrier", a, "Barrier", height=1.2, solid=True))
        u = self.root(unlock_pad("FoodShopUnlock", (c[0], 0, a[3] + 6.0), "FoodCrate", 300, shop,
                                 collide=barrier, people=5, tutorial_done=False, caption="FOOD"))
        self.pc["FoodShopUnlock"] = u

    def build_shop(self, shop):
        coffee = shop == "coffee"
        a = M.COFFEE_AREA if coffee else M.ICECREAM_AREA
        sh = R.SHOPS[shop]
        root_name = "coffeeShop" if coffee else "IceCreamShop"
        prefix = "Coffee" if coffee else "IceCream"
        root = self.root(Node(root_name, active=False))
        root.add(patch("Ground", a, "Plaza", y=0.03))
        front_z = a[3]
        back_z = a[2]
        door_x = sh["door_in"][0]
        root.add(fence_ring("Walls", a, "CoffeeShop" if coffee else "IceCreamShop", height=2.2, solid=True,
                            gap=("south", door_x - 4, door_x + 4)))
        root.add(block("Counter", (area_centre(a)[0], back_z + 4), (18, 1.4, 2.5),
                       "CoffeeShop" if coffee else "IceCreamShop", solid=True, shadow=True))
        seats = R.seats(shop)
        table_nodes = []
        for t, (tx, tz) in enumerate(sh["tables"]):
            # Table 0 is always there; tables 1 and 2 (the fields' CoffeeTable1, CoffeeTable2) are bought.
            tn = root.add(Node("%sTable%d" % (prefix, t), pos=(tx, 0, tz), active=(t == 0)))
            tn.add(block("Top", (0, 0), (2.6, 1.0, 2.6), "Table", solid=True, shadow=True))
            for si, (st, seat, yaw, _c, _a) in enumerate(seats):
                if st != t:
                    continue
                s_node = tn.add(Node("Seat%d" % (si + 1), pos=(seat[0] - tx, 0, seat[1] - tz), rot=(0, yaw, 0)))
                s_node.comp(mesh("Box", "Seat", (0.8, 0.5, 0.8), (0, 0.25, 0)))
            table_nodes.append(tn)
        pile_pos = (a[0] + 8.0, 0, front_z - 6.0)
        pad_pos = (a[1] - 8.0, 0, front_z - 6.0)
        pile = root.add(Node("%sMoneyPile" % prefix, pos=pile_pos))
        pile.comp(box_collider((6, 2, 5), (0, 1, 0), trigger=True))
        pile.comp(mesh("Box", "MoneyPile", (5.5, 0.06, 4.5), (0, 0.04, 0)))
        pile.add_later("CollectMoney", {"collactable": "coffee" if coffee else "Icecream"})
        col, drops = self.money_collection(pile, "%scollection" % prefix, "%sDrop" % prefix)
        snd = root.add(sound("%sCollect" % prefix, pile_pos))
        up = root.add(pad("%sUpgradePad" % prefix, "CoffeeShopUpgrade" if coffee else "IceCreamShopUpgrade",
                          pad_pos, "PadShop", "TABLES"))
        target = up.add(Node("%sUpgradePopup" % prefix, pos=(0, 1.0, 0)))
        sign = root.add(Node("Sign", pos=(door_x, 0, front_z + 1.0)))
        sign.add(world_label("Text", "COFFEE" if coffee else "ICE CREAM", (0, 3.2, 0), rot=(20, 160, 0),
                             width=10, size=110, color=(0.3, 0.15, 0.1, 1)))
        if coffee:
            c1 = table_nodes[1].add(Node("CoffeeTableChild1", pos=(0, 1.0, 0)))
            c2 = table_nodes[2].add(Node("CoffeeTableChild2", pos=(0, 1.0, 0)))
            self.pc.update({"coffeeShop": root, "CoffeeTable1": table_nodes[1], "CoffeeTable2": table_nodes[2],
                            "CoffeeTableChild1": c1, "CoffeeTableChild2": c2, "CoffeeUpgradePopup": target,
                            "Coffeecollection": col, "CoffeeMoneyCollectPoint": drops, "CoffeeCollect": snd})
        else:
            self.pc.update({"IceCreamShop": root, "IceCreamTable1": table_nodes[1],
                            "IceCreamTable2": table_nodes[2], "IceCreamUpgradePopup": target,
                            "IceCreamcollection": col, "IceCreamMoneyCollectPoint": drops,
                            "IceCreamCollect": snd})

        barrier = self.root(fence_ring("%sShopBarrier" % prefix, a, "Barrier", height=1.2, solid=True))
        pad_name = "CoffeeShopUnlock" if coffee else "IceCreamShopUnlock"
        u = self.root(unlock_pad(pad_name, (door_x, 0, front_z + 4.0), "CoffeeShop" if coffee else "IceCreeam",
                                 1000 if coffee else 5000, root, collide=barrier, people=5,
                                 caption="COFFEE" if coffee else "ICE CREAM"))
        if coffee:
            self.pc["CoffeeShopUnlock"] = u

        # Shop visitor templates and seat routes.
        names = ["%sVisitor%d" % (prefix, i + 1) for i in range(12)]
        groups = [names[0:4], names[4:8], names[8:12]]
        keys = ("NPC_Coffee", "NPC_Coffee2", "NPC_Coffee3") if coffee else \
            ("NPC_IceCream", "NPC_IceCream2", "NPC_IceCream3")
        for key, group in zip(keys, groups):
            self.pc[key] = [self.T[n] for n in group]
        seat_routes = self.shop_routes.add(Node("%sPaths" % prefix))
        for i in range(12):
            field = ("coffeePath%d" if coffee else "IceCreamPath%d") % (i + 1)
            c = seat_routes.add(points_container(field, R.seat_route(shop, i)))
            self.pc[field] = list(c.children)

    def build_circus(self):
        a = M.CIRCUS_AREA
        c = area_centre(a)
        circus = self.root(Node("Circus", active=False))
        circus.add(patch("Ground", a, "Plaza", y=0.03))
        tent = circus.add(Node("Tent", pos=(c[0], 0, c[1])))
        tent.comp(mesh("Cylinder", "Circus", (20, 8, 20), (0, 4, 0), shadow=True))
        self.root(fence_ring("CircusBarrier", a, "Barrier", height=1.2, solid=True))
        sign = self.root(Node("CircusUnlock", pos=(c[0], 0, a[3] + 4.0)))
        sign.comp(mesh("Box", "UnlockPad", (5, 0.1, 5), (0, 0.05, 0)))
        sign.add(world_label("Caption", "CIRCUS SOON", (0, 0.15, 0), rot=(90, 160, 0), width=4.5, size=55,
                             color=(0.15, 0.15, 0.15, 1)))
        sign.notes["about"] = ("the circus has no behaviour of its own: a sign shown after the tutorial; "
                               "CircusBarrier keeps the plot closed")
        self.pc["CircusUnlock"] = sign

    # ---- signs, tutorial objects -------------------------------------------------------------------
    def build_signs(self):
        signs = self.root(Node("Signs"))
        boards = [((-3.0, 2.0), "MONSTERS  UNICORNS"), ((-3.0, -66.0), "UNICORNS"), ((-3.0, -136.0), "DINOSAURS"),
                  ((60.0, -10.0), "CIRCUS"), ((-52.0, -10.0), "COFFEE"), ((-3.0, -200.0), "ICE CREAM")]
        for i, (xz, caption) in enumerate(boards):
            b = signs.add(Node("ArrowBoard%d" % (i + 1), pos=(xz[0], 0, xz[1])))
            b.add(block("Post", (0, 0), (0.3, 3.0, 0.3), "Sign"))
            board = b.add(Node("Board", pos=(0, 3.0, 0), rot=(0, 160, 0)))
            board.comp(mesh("Box", "Sign", (4.5, 1.0, 0.15)))
            board.add(world_label("Text", caption, (0, 0, -0.1), rot=(0, 0, 0), width=4.3, size=40))
            self.pc["ArrowBoard%d" % (i + 1)] = b
        # The marker of the lion's feeding spot, shown by the tutorial when crates are carried.
        spot = self.feeding_spots["lion"]
        x, _, z = spot.world_pos()
        marker = self.root(Node("FoodThrowUnlock", pos=(x, 0, z)))
        marker.comp(mesh("Cylinder", "Marker", (6.2, 0.04, 6.2), (0, 0.02, 0)))
        marker.add(world_label("Text", "THROW FOOD HERE", (0, 0.2, 2.8), rot=(90, 160, 0), width=6, size=50))
        self.pc["FoodThrowUnlock"] = marker

    def build_tutorial(self):
        arrows = self.root(Node("TutorialArrows"))

        def over(node, dy=4.5):
            x, y, z = node.world_pos()
            return (x, y + dy, z)

        lp = self.pc
        placed = [
            ("GateTutorial", over(self.first_gate_pad), True),
            ("LandShopTutorial", over(lp["landShopUnlock"]), False),
            ("AnimalShopTutorial", over(lp["AnimalShopUnlock"]), False),
            ("MoneyShopTutorial", over(lp["CollectMoneyUnlock"]), False),
            ("FoodShopTutorial", over(lp["FoodShopUnlock"]), False),
            ("CollectCtrateTutorial", over(self.crate_shelf, 3.5), False),
            ("ThrowCtrateTutorial", over(self.feeding_spots["lion"]), False),
            ("MergeShopTutorial", over(lp["MergeShopUnlock"]), False),
            ("CoffeeShopTutorial", over(lp["CoffeeShopUnlock"]), False),
        ]
        for name, pos, active in placed:
            lp[name] = arrows.add(arrow(name, pos, active=None if active else False))
        # The arrows over the lion's own pads appear with those pads.
        for name, key in (("LandTutorial", "lionLandShop"), ("AnimalTutorial", "lionAddShop"),
                          ("MergeTutorial", "lionMergeShop")):
            lp[name] = lp[key].add(arrow(name, (0, 4.5, 0)))

        curves = self.root(Node("TutorialCurves"))
        for name, key in (("LandCurve", "lionLandShop"), ("AnimalCurve", "lionAddShop"),
                          ("MergeCurve", "lionMergeShop")):
            x, _, z = lp[key].world_pos()
            cnode = curves.add(Node(name, pos=(x, 0, z)))
            cnode.comp(animator("curve", enabled=False))
            for i in range(6):
                t = (i + 1) / 7.0
                d = cnode.add(Node("Dot%d" % (i + 1), pos=(-4.0 - 6.0 * t, 0.05, 3.0 * (1 - (2 * t - 1) ** 2))))
                d.comp(mesh("Cylinder", "Curve", (0.5, 0.04, 0.5)))
            lp[name] = cnode

    # ---- routes ------------------------------------------------------------------------------------
    def build_routes(self):
        routes = self.root(Node("Routes"))
        for gate in range(1, 8):
            for r in range(1, 10):
                name = R.route_name(r, gate)
                c = routes.add(points_container(name, R.visitor_route(r, gate)))
                self.pc[name] = list(c.children)
        self.pc["npc"] = [self.T[n] for n, _, _ in VISITOR_LOOKS]

    # ---- merge board -------------------------------------------------------------------------------
    def build_board(self):
        bx, _, bz = M.BOARD_CENTRE
        board = self.root(Node("FusionArea", active=False))
        floor = board.add(Node("BoardFloor", pos=(bx, -0.1, bz), layer=BOARD_LAYER))
        floor.comp(box_collider((24, 0.2, 42))).comp(mesh("Box", "Board", (24, 0.2, 42)))
        board.add(fence_ring("Border", (bx - 12, bx + 12, bz - 21, bz + 21), "Fence", height=0.8))
        place = board.add(Node("AnimalPlace"))
        regular, top = [], []
        for row, z in enumerate((14.0, 9.0, 4.0, -1.0)):
            for col, x in enumerate((-369.0, -365.0, -361.0, -357.0)):
                p = place.add(Node("Place%02d" % (row * 4 + col + 1), pos=(x, 0, z)))
                p.comp(mesh("Cylinder", "BoardPlace", (3, 0.05, 3), (0, 0.03, 0)))
                regular.append(p)
        for row, z in enumerate((-9.0, -15.0)):
            for col, x in enumerate((-369.0, -365.0, -361.0, -357.0)):
                p = place.add(Node("MaxPlace%d" % (row * 4 + col + 1), pos=(x, 0, z)))
                p.comp(mesh("Cylinder", "BoardMaxPlace", (3.6, 0.05, 3.6), (0, 0.03, 0)))
                top.append(p)
        cam = board.add(Node("BoardCamera", pos=(bx, 60, bz), rot=(90, 0, 0)))
        cam.comp({"type": "Camera", "orthographic": True, "orthographicSize": 23, "nearClipPlane": -20,
                  "farClipPlane": 200, "backgroundColor": [0.25, 0.45, 0.3, 1]})
        canvas = board.add(Node("BoardCanvas"))
        canvas.comp(canvas_overlay(2))
        # The close button sits in the bottom right corner, clear of the HUD's buttons at the top right and
        # of the board's places.
        close = canvas.add(ui("CloseFusion", rect((1, 0), pos=(-40, 60), size=(140, 140), pivot=(1, 0)),
                              image("close", (0.9, 0.3, 0.3, 1), raycast=True),
                              button(bind(board, "AnimalFusion", "callFunction")),
                              children=[label("Label", "X", stretch(), size=70, bold=True)]))
        self.hud["CloseFusion"] = close
        board.add_later("AnimalFusion", {
            "AnimalPlace": place, "lionPlace": self.pc["LionCave"], "MonsterPlace": self.pc["MonsterCave"],
            "UnicornPlace": self.pc["UnicornCave"], "DinosourPlace": self.pc["DinosourCave"],
            "avilablePoints": regular, "avilablePointsMax": top, "PlayerCanvas": self.player_canvas})
        self.board = board
        self.pc["FusionArea"] = board

    # ---- the keeper and the camera -----------------------------------------------------------------
    def build_keeper(self):
        k = self.root(Node("Keeper", pos=M.KEEPER_START, rot=(0, 160, 0), tag="Player"))
        k.comp({"type": "CharacterController", "radius": 0.6, "height": 2.4, "center": [0, 1.2, 0]})
        model = k.add(Node("KeeperModel"))  # first child: the controller's animator is found here
        model.comp(animator("keeper", ints=[("player", 0)]))
        # The body is the player figure's "Stick_Man": it wears the dress chosen in the store.
        model.add(Node("Stick_Man")).comp(mesh("Capsule", "PlayerDress", (1.2, 2.4, 1.2), (0, 1.2, 0), shadow=True))
        cap = model.add(Node("Cap", pos=(0, 2.45, 0.1)))
        cap.comp(mesh("Box", "KeeperCap", (0.9, 0.25, 1.1)))
        # Crates are carried in front, 0.45 apart; the full-stack marker sits above them.
        spawn = k.add(Node("SpawnPoint", pos=(0, 1.0, 0.9)))
        mx = spawn.add(Node("Max", pos=(0, 2.7, 0), active=False))
        mx.comp(sprite("max", (1.8, 0.9), (1, 0.3, 0.3, 1)))
        mx.add(world_label("Text", "MAX", (0, 0, 0), rot=CAMERA_ROT, width=2, size=80, color=(1, 0.3, 0.3, 1)))
        # Money rides on the back in five columns of 25, 0.25 apart.
        cols = []
        for i in range(5):
            name = "MoneySpawnPoint" if i == 0 else "MoneySpawnPoint%d" % (i + 1)
            cols.append(k.add(Node(name, pos=(-0.64 + 0.32 * i, 1.0, -0.75))))
        new_point = k.add(Node("NewPoint", pos=(0, 2.2, 0)))
        # The player's name over the keeper (the start screen writes it): a label that keeps its distance to
        # him without turning with him.
        name = self.root(Node("KeeperName", pos=(M.KEEPER_START[0], 3.8, M.KEEPER_START[2])))
        name.add_later("MaxFollow", {"player": None})
        # (It gives way to the pads' prices and captions where they would overlap.)
        self.keeper_name = name.add(world_label("Name", "Player", (0, 0, 0), rot=(45, 160, 0), width=5, size=120,
                                                color=(0.75, 1, 1, 1), order=-1))
        self.keeper = k
        self.keeper_model = model
        self.pc.update({"characterController": k, "anim": model, "SpawnPoint": spawn, "Max": mx,
                        "NewPoint": new_point, "MoneyPrefab": self.T["MoneyPrefab"]})
        for i, c in enumerate(cols):
            self.pc["MoneySpawnPoint" if i == 0 else "MoneySpawnPoint%d" % (i + 1)] = c

    def build_camera(self):
        pitch, yaw = math.radians(CAMERA_ROT[0]), math.radians(CAMERA_ROT[1])
        f = (math.sin(yaw) * math.cos(pitch), -math.sin(pitch), math.cos(yaw) * math.cos(pitch))
        tx, ty, tz = M.KEEPER_START[0], M.KEEPER_START[1] + 1.0, M.KEEPER_START[2]
        d = CAMERA_DISTANCE
        pos = (round(tx - f[0] * d, 3), round(ty - f[1] * d, 3), round(tz - f[2] * d, 3))
        cam = self.root(Node("Main Camera", pos=pos, rot=CAMERA_ROT, tag="MainCamera"))
        cam.comp({"type": "Camera", "orthographic": True, "orthographicSize": 30, "nearClipPlane": -180,
                  "farClipPlane": 600, "backgroundColor": [0.55, 0.78, 0.95, 1]})
        cam.add_later("CameraFollow", {"player": None})
        cam.add_later("PinchInOut", {"orthoZoomSpeed": 0.5})
        self.pc["Maincamera"] = cam

    def build_keeper_canvas(self):
        c = self.root(Node("playerCanvas"))
        c.comp(canvas_overlay(0))
        joy = c.add(ui("Joystick", rect((0, 0), (1, 0.6), (0, 0), (0, 0)), image("none", (1, 1, 1, 0), raycast=True)))
        joy.tag = "Joystick"
        bg = joy.add(ui("background", rect(size=(300, 300)), image("joystick_ring", (1, 1, 1, 0.5)), active=False))
        handle = bg.add(ui("handle", rect(size=(130, 130)), image("joystick_knob", (1, 1, 1, 0.9))))
        joy.comp({"type": "PlayerJoystick", "background": bg, "handle": handle, "handleLimit": 1.0,
                  "JoyStickDirection": "Both"})
        self.pc.update({"playerCanvas": c, "playerJoyStick": joy})
        self.player_canvas = c

    # ---- everything ----------------------------------------------------------------------------------
    def build(self):
        self.shop_routes = Node("ShopRoutes")
        self.build_ground()
        self.build_entrance()
        self.build_money_area()
        self.build_food_area()
        for line in ("lion", "monster", "unicorn", "dinosaur"):
            self.build_enclosure(line)
        self.build_shop("coffee")
        self.build_shop("icecream")
        self.build_circus()
        self.build_signs()
        self.build_tutorial()
        self.build_routes()
        self.root(self.shop_routes)
        for kind, _line, _tier, field, _body, _scale in ANIMALS:
            self.pc[field] = self.T[kind]
        self.build_keeper()
        self.build_camera()
        self.build_keeper_canvas()
        self.build_board()
        hud.build(self)
        self.build_managers()
        S.build_level(self, self.keeper_model, self.pc["Maincamera"])
        self.wire_controller()

    def build_managers(self):
        """Sounds and haptics, analytics and the frame rate: one object each under Managers."""
        m = self.root(Node("Managers"))
        a = m.add(Node("Audio"))
        music = a.add(Node("Music"))
        # The music plays whenever its source is enabled: the music switch enables and disables it.
        music.comp(audio("Music", loop=True, volume=0.5, play_on_awake=True))
        effects = a.add(Node("Effects"))
        effects.comp(audio())
        a.comp({"type": "AudioManager", "AudioSource_BG": music, "AudioSource_SFX": effects,
                "AudioClip_ButtonPress": "ButtonClick", "AudioClip_CoinCollect": "Coin",
                "AudioClip_DrumStart": "DrumStart", "AudioClip_DrumEnd": "DrumEnd",
                "AudioClip_LevelFail": "LevelFail", "AudioClip_Positive": "Positive"})
        m.add(Node("Vibration")).comp({"type": "VibrationController"})
        m.add(Node("Analytics")).comp({"type": "AnalyticsManager"})
        m.add(Node("FrameRate")).comp({"type": "FrameRateManager"})
        # The away-time clock, and the reminders with their title and messages.
        m.add(Node("GameManager")).comp({"type": "GameManager"})
        m.add(Node("Notifications")).comp({
            "type": "LocalNotificationController", "GameName": "Zoo",
            "msgList": ["Your animals are hungry: come back and feed them!",
                        "Visitors are queueing at the gates.",
                        "Money is piling up at your zoo. Collect it now!",
                        "A new enclosure is waiting to be opened."]})
        # The wallet and the profile document; the store's four characters of twelve dresses each.
        m.add(Node("Profile")).comp({
            "type": "UserProfile",
            "CharacterTexturesList": S.character_textures(),
            "ListOfRandomNames": ["Sam", "Alex", "Robin", "Kim", "Noa", "Charlie"]})

    def wire_controller(self):
        pc = {"type": "PlayerController", "PlayerSpeed": 20, "TimerPeople": 4, "peopleSpawnTime": 4}
        known = dict((name, kind) for kind, name in F.controller_fields())
        runtime_lists = {"CollectedItems", "CollectedMoney", "Animals", "MonsterAnimals", "UnicornAnimals",
                         "DinosourAnimals"}
        missing = [n for n, kind in known.items()
                   if F.is_reference(kind) and n not in runtime_lists and n not in self.pc]
        unknown = [n for n in self.pc if n not in known]
        if missing or unknown:
            raise SystemExit("zoo controller fields: missing %s, unknown %s" % (missing, unknown))
        for _kind, name in F.controller_fields():
            if name in self.pc:
                pc[name] = self.pc[name]
        self.keeper.comp(pc)


# ================================================================================================
# Output
# ================================================================================================

def generate(enabled_later=()):
    R.check_all()  # every route keeps the route rules (routes.py); stops with the first broken one
    zoo = Zoo()
    zoo.build()
    templates = [zoo.T[k] for k in sorted(zoo.T)]
    doc = scene_json(
        "zoo",
        "The zoo, written by tools/scenegen/gen_zoo.py: do not edit by hand, change the generator and run it "
        "again (docs/scene.md). Keys starting with '_' are notes: '_Type' keys hold the scene values of the "
        "components that later subsystems add.",
        dict(MATERIALS, **S.MATERIALS, **A.EXTRA_MATERIALS), CLIPS, templates, zoo.roots, enabled_later)
    return dumps(doc) + "\n"


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    default_out = os.path.join(F.source_dir(), "assets", "scenes", "zoo.json")
    ap.add_argument("--out", default=default_out, help="scene file to write (default: %(default)s)")
    ap.add_argument("--check", metavar="FILE", help="compare a freshly generated scene with FILE, byte for byte")
    ap.add_argument("--with", dest="enabled", default="",
                    help="comma-separated later component types to write as components: " + ", ".join(LATER_TYPES))
    args = ap.parse_args(argv)
    enabled = list(ENABLED_LATER) + [t for t in args.enabled.split(",") if t]
    for t in enabled:
        if t not in LATER_TYPES:
            ap.error("unknown later component type " + t)
    text_out = generate(enabled)
    data = text_out.encode("utf-8")
    if args.check:
        with tempfile.NamedTemporaryFile("wb", suffix=".json", delete=False) as tmp:
            tmp.write(data)
            tmp_name = tmp.name
        try:
            with open(tmp_name, "rb") as a, open(args.check, "rb") as b:
                fresh, committed = a.read(), b.read()
        finally:
            os.unlink(tmp_name)
        if fresh == committed:
            print("%s is up to date" % args.check)
            return 0
        fl, cl = fresh.split(b"\n"), committed.split(b"\n")
        for i in range(max(len(fl), len(cl))):
            x = fl[i] if i < len(fl) else b"<end of file>"
            y = cl[i] if i < len(cl) else b"<end of file>"
            if x != y:
                print("%s differs from the generator's output at line %d:\n  generated: %s\n  committed: %s\n"
                      "run python3 tools/scenegen/gen_zoo.py to regenerate it"
                      % (args.check, i + 1, x.decode("utf-8", "replace"), y.decode("utf-8", "replace")))
                break
        return 1
    with open(args.out, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes)" % (args.out, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
