"""The animals' looks: a low-poly model of primitives for each of the twelve kinds, built once here and
used twice: as the visual children of the animal templates (in 3D, no colliders, so the game and its
physics see the template's own box as before) and, seen from the side, as the flat drawings of the
popups and the feed indicators (mesh renderers on the HUD canvas, which the window draws flat).

A part is (name, shape, centre (x, y, z), size (x, y, z), material, pitch in degrees about x), in metres
as the animal stands in its enclosure, facing +z, feet at y 0. The template carries the line's scale, so
the model's nodes are divided by it. The parts are listed in drawing order for the side view (the far
side first).

Sizes: each tier is bigger than the one below it, and every animal is two to three times the length of a
visitor's stride; the merge board shows the tokens at the code's board scale (twice the enclosure's for
most), so no token is longer than the board's places are apart (5 m).
"""

from parts import mesh
from scene_tree import Node

EXTRA_MATERIALS = {
    "AnimalInk": {"color": [0.08, 0.07, 0.07, 1]},
    "AnimalWhite": {"color": [0.97, 0.97, 0.95, 1]},
    "LionMane": {"color": [0.36, 0.16, 0.04, 1]},
    "LionessMane": {"color": [0.62, 0.38, 0.14, 1]},
    "CatStripe": {"color": [0.3, 0.31, 0.36, 1]},
    "MonsterHorn": {"color": [0.25, 0.2, 0.22, 1]},
    "BatWing": {"color": [0.18, 0.14, 0.22, 1]},
    "OrcTusk": {"color": [0.95, 0.92, 0.8, 1]},
    "Hoof": {"color": [0.22, 0.18, 0.16, 1]},
    "DonkeyMane": {"color": [0.3, 0.27, 0.25, 1]},
    "HorseMane": {"color": [0.2, 0.12, 0.07, 1]},
    "UnicornMane": {"color": [0.75, 0.55, 0.95, 1]},
    "UnicornHorn": {"color": [0.98, 0.8, 0.25, 1]},
    "DinoBelly": {"color": [0.93, 0.9, 0.7, 1]},
    "DinoPlate": {"color": [0.85, 0.35, 0.2, 1]},
}

# The template's own scale (the line's scale in the enclosure, the one the merge board's return sets).
LINE_SCALE = {"lion": 2.0, "monster": 0.5, "unicorn": 1.0, "dinosaur": 0.5}


def _legs(name_prefix, x, zs, top, length, width, material, feet=None):
    """Four legs: far side (x < 0) first, near side later; each a box from `top` down to the ground."""
    far, near = [], []
    for side, sx in (("L", -x), ("R", x)):
        for end, z in zip(("B", "F"), zs):
            leg = ("%sLeg%s%s" % (name_prefix, end, side), "Box", (sx, top - length / 2, z), (width, length, width),
                   material, 0)
            (far if sx < 0 else near).append(leg)
            if feet:
                f = ("%sFoot%s%s" % (name_prefix, end, side), "Box", (sx, 0.06 * length, z + 0.02),
                     (width * 1.15, 0.12 * length, width * 1.3), feet, 0)
                (far if sx < 0 else near).append(f)
    return far, near


def _eyes(x, y, z, r):
    return [("EyeL", "Sphere", (-x, y, z), (r, r, r), "AnimalInk", 0),
            ("EyeR", "Sphere", (x, y, z), (r, r, r), "AnimalInk", 0)]


def feline(kind, k, mane=None, stripes=False):
    """A cat, lioness or lion: long low body, round head, pointed ears, long raised tail; the lion a
    mane round the head."""
    L, H = 2.6 * k, 1.25 * k
    body_y = H * 0.55
    far, near = _legs("", 0.3 * k, (-0.75 * k, 0.7 * k), body_y, body_y, 0.24 * k, kind)
    parts = far + [
        ("Tail", "Box", (0, body_y + 0.35 * k, -1.3 * k), (0.14 * k, 0.9 * k, 0.14 * k), kind, -35),
        ("TailTip", "Sphere", (0, body_y + 0.78 * k, -1.58 * k), (0.24 * k, 0.24 * k, 0.24 * k), mane or kind, 0),
        ("Body", "Sphere", (0, body_y, 0), (0.95 * k, 0.75 * k, 2.0 * k), kind, 0),
    ] + near
    if stripes:
        parts += [("Stripe%d" % i, "Box", (0, body_y + 0.3 * k, z * k), (0.8 * k, 0.2 * k, 0.14 * k), "CatStripe", 0)
                  for i, z in enumerate((-0.5, 0.0, 0.5))]
    hy, hz = H * 0.85, 1.1 * k
    if mane:
        parts.append(("Mane", "Sphere", (0, hy - 0.05 * k, hz - 0.12 * k), (1.2 * k, 1.15 * k, 0.7 * k), mane, 0))
    parts += [
        ("Head", "Sphere", (0, hy, hz), (0.72 * k, 0.66 * k, 0.7 * k), kind, 0),
        ("Muzzle", "Box", (0, hy - 0.14 * k, hz + 0.34 * k), (0.34 * k, 0.22 * k, 0.2 * k), kind, 0),
        ("Nose", "Box", (0, hy - 0.05 * k, hz + 0.45 * k), (0.14 * k, 0.1 * k, 0.06 * k), "AnimalInk", 0),
        ("EarL", "Box", (-0.22 * k, hy + 0.36 * k, hz - 0.05 * k), (0.16 * k, 0.24 * k, 0.1 * k), kind, 0),
        ("EarR", "Box", (0.22 * k, hy + 0.36 * k, hz - 0.05 * k), (0.16 * k, 0.24 * k, 0.1 * k), kind, 0),
    ] + _eyes(0.16 * k, hy + 0.08 * k, hz + 0.3 * k, 0.1 * k)
    return parts


def popy():
    """A round pink monster on two stubby feet with two dark horns and one big eye."""
    return [
        ("FootL", "Box", (-0.45, 0.2, 0.1), (0.45, 0.4, 0.6), "MonsterHorn", 0),
        ("Body", "Sphere", (0, 1.15, 0), (1.9, 1.8, 1.7), "Popy", 0),
        ("FootR", "Box", (0.45, 0.2, 0.1), (0.45, 0.4, 0.6), "MonsterHorn", 0),
        ("HornL", "Box", (-0.5, 2.15, 0.1), (0.22, 0.6, 0.22), "MonsterHorn", -15),
        ("HornR", "Box", (0.5, 2.15, 0.1), (0.22, 0.6, 0.22), "MonsterHorn", -15),
        ("Eye", "Sphere", (0, 1.4, 0.75), (0.7, 0.7, 0.3), "AnimalWhite", 0),
        ("Pupil", "Sphere", (0, 1.4, 0.9), (0.3, 0.3, 0.12), "AnimalInk", 0),
        ("Mouth", "Box", (0, 0.85, 0.82), (0.6, 0.12, 0.1), "AnimalInk", 0),
    ]


def bat():
    """A dark bat monster: a round body with wide wings, big ears and bright eyes."""
    return [
        ("WingL", "Box", (-1.35, 1.7, -0.1), (1.9, 0.9, 0.12), "BatWing", 0),
        ("WingR", "Box", (1.35, 1.7, -0.1), (1.9, 0.9, 0.12), "BatWing", 0),
        ("FootL", "Box", (-0.3, 0.3, 0), (0.2, 0.6, 0.3), "MonsterHorn", 0),
        ("FootR", "Box", (0.3, 0.3, 0), (0.2, 0.6, 0.3), "MonsterHorn", 0),
        ("Body", "Sphere", (0, 1.55, 0), (1.4, 1.6, 1.3), "Bat", 0),
        ("EarL", "Box", (-0.35, 2.55, 0.1), (0.3, 0.65, 0.15), "Bat", 10),
        ("EarR", "Box", (0.35, 2.55, 0.1), (0.3, 0.65, 0.15), "Bat", 10),
        ("EyeL", "Sphere", (-0.25, 1.85, 0.6), (0.28, 0.28, 0.12), "UnicornHorn", 0),
        ("EyeR", "Sphere", (0.25, 1.85, 0.6), (0.28, 0.28, 0.12), "UnicornHorn", 0),
        ("Fangs", "Box", (0, 1.35, 0.64), (0.3, 0.16, 0.06), "AnimalWhite", 0),
    ]


def orc():
    """A tall green brute on two legs: broad chest, arms, a small head with tusks and horns."""
    return [
        ("LegL", "Box", (-0.4, 0.55, 0), (0.45, 1.1, 0.5), "MonsterHorn", 0),
        ("ArmL", "Box", (-0.95, 1.75, 0.1), (0.4, 1.3, 0.45), "Orc", 10),
        ("Body", "Sphere", (0, 1.85, 0), (1.6, 1.8, 1.2), "Orc", 0),
        ("LegR", "Box", (0.4, 0.55, 0), (0.45, 1.1, 0.5), "MonsterHorn", 0),
        ("ArmR", "Box", (0.95, 1.75, 0.1), (0.4, 1.3, 0.45), "Orc", 10),
        ("Head", "Sphere", (0, 3.0, 0.1), (0.85, 0.8, 0.8), "Orc", 0),
        ("HornL", "Box", (-0.32, 3.5, 0.05), (0.16, 0.45, 0.16), "MonsterHorn", -20),
        ("HornR", "Box", (0.32, 3.5, 0.05), (0.16, 0.45, 0.16), "MonsterHorn", -20),
        ("TuskL", "Box", (-0.2, 2.78, 0.48), (0.1, 0.26, 0.1), "OrcTusk", 0),
        ("TuskR", "Box", (0.2, 2.78, 0.48), (0.1, 0.26, 0.1), "OrcTusk", 0),
    ] + _eyes(0.18, 3.1, 0.45, 0.13)


def equine(kind, L, H, mane, horn=False, wings=False):
    """A donkey, horse or unicorn: a body on long legs with hooves, a neck up to a long head, a mane and a
    tail; the donkey's long ears, the unicorn's golden horn."""
    leg = H * 0.48
    far, near = _legs("", 0.22 * L / 2.0, (-0.62 * L / 2.0, 0.62 * L / 2.0), leg + 0.05, leg + 0.05, 0.17 * L / 2.0,
                      kind, feet="Hoof")
    by = leg + 0.28 * H
    s = L / 2.0
    parts = far + [
        ("Tail", "Box", (0, by - 0.05, -0.95 * s), (0.14 * s, 0.7 * H * 0.7, 0.14 * s), mane, 20),
        ("Body", "Sphere", (0, by, 0), (0.62 * s, 0.5 * H, 1.75 * s), kind, 0),
    ] + near
    ny, nz = by + 0.32 * H, 0.75 * s
    parts += [
        ("Neck", "Box", (0, ny, nz), (0.3 * s, 0.55 * H, 0.34 * s), kind, 28),
        ("Mane", "Box", (0, ny + 0.05 * H, nz - 0.16 * s), (0.12 * s, 0.6 * H, 0.16 * s), mane, 28),
        ("Head", "Box", (0, ny + 0.28 * H, nz + 0.32 * s), (0.3 * s, 0.26 * H, 0.62 * s), kind, 0),
        ("Nose", "Box", (0, ny + 0.22 * H, nz + 0.62 * s), (0.26 * s, 0.16 * H, 0.08 * s), "Hoof", 0),
    ]
    ear = 0.34 * H if kind == "Donkey" else 0.16 * H
    parts += [("EarL", "Box", (-0.1 * s, ny + 0.42 * H + ear / 2, nz + 0.1 * s), (0.08 * s, ear, 0.06 * s), kind, -10),
              ("EarR", "Box", (0.1 * s, ny + 0.42 * H + ear / 2, nz + 0.1 * s), (0.08 * s, ear, 0.06 * s), kind, -10)]
    if horn:
        parts.append(("Horn", "Cylinder", (0, ny + 0.5 * H, nz + 0.4 * s), (0.08 * s, 0.42 * H, 0.08 * s),
                      "UnicornHorn", 35))
    parts += _eyes(0.16 * s, ny + 0.32 * H, nz + 0.36 * s, 0.07 * s)
    return parts


def dinosaur(kind, k, plates=False):
    """The small and the big T-rex stand on two strong legs with small arms, a long tail and a big head;
    the stegosaurus on four, with a row of plates along its back and spikes on its tail."""
    if plates:
        far, near = _legs("", 0.45 * k, (-0.75 * k, 0.75 * k), 0.9 * k, 0.9 * k, 0.36 * k, kind)
        parts = far + [
            ("Tail", "Box", (0, 1.0 * k, -1.55 * k), (0.4 * k, 0.4 * k, 1.4 * k), kind, -12),
            ("Spike1", "Box", (0, 1.35 * k, -2.05 * k), (0.1 * k, 0.4 * k, 0.1 * k), "DinoBelly", -30),
            ("Body", "Sphere", (0, 1.3 * k, 0), (1.3 * k, 1.2 * k, 2.3 * k), kind, 0),
        ] + near
        for i, z in enumerate((-0.8, -0.3, 0.2, 0.65)):
            size = 0.55 if i in (1, 2) else 0.42
            parts.append(("Plate%d" % (i + 1), "Box", (0, 1.9 * k + size * k * 0.4, z * k), (0.1 * k, size * k, 0.42 * k),
                          "DinoPlate", 0))
        parts += [("Head", "Box", (0, 0.95 * k, 1.45 * k), (0.45 * k, 0.4 * k, 0.6 * k), kind, 10)]
        parts += _eyes(0.18 * k, 1.05 * k, 1.6 * k, 0.09 * k)
        return parts
    parts = [
        ("LegL", "Box", (-0.35 * k, 0.5 * k, -0.05 * k), (0.32 * k, 1.0 * k, 0.42 * k), kind, 0),
        ("Tail", "Box", (0, 1.15 * k, -1.2 * k), (0.4 * k, 0.4 * k, 1.6 * k), kind, -14),
        ("Body", "Sphere", (0, 1.35 * k, 0), (1.0 * k, 1.25 * k, 1.6 * k), kind, -15),
        ("Belly", "Sphere", (0, 1.2 * k, 0.2 * k), (0.8 * k, 0.9 * k, 1.1 * k), "DinoBelly", -15),
        ("LegR", "Box", (0.35 * k, 0.5 * k, -0.05 * k), (0.32 * k, 1.0 * k, 0.42 * k), kind, 0),
        ("ArmL", "Box", (-0.35 * k, 1.45 * k, 0.75 * k), (0.1 * k, 0.16 * k, 0.36 * k), kind, 30),
        ("ArmR", "Box", (0.35 * k, 1.45 * k, 0.75 * k), (0.1 * k, 0.16 * k, 0.36 * k), kind, 30),
        ("Head", "Box", (0, 2.15 * k, 0.85 * k), (0.6 * k, 0.55 * k, 0.95 * k), kind, 0),
        ("Jaw", "Box", (0, 1.85 * k, 0.95 * k), (0.5 * k, 0.16 * k, 0.75 * k), "DinoBelly", 0),
        ("Ridge", "Box", (0, 1.95 * k, -0.3 * k), (0.12 * k, 0.3 * k, 0.9 * k), "DinoPlate", -15),
    ] + _eyes(0.24 * k, 2.3 * k, 1.0 * k, 0.11 * k)
    return parts


MODELS = {
    "Cat": lambda: feline("Cat", 0.85, stripes=True),
    "Lioness": lambda: feline("Lioness", 0.95, mane="LionessMane"),
    "Lion": lambda: feline("Lion", 1.05, mane="LionMane"),
    "Popy": popy,
    "Bat": bat,
    "Orc": orc,
    "Donkey": lambda: equine("Donkey", 1.9, 1.55, "DonkeyMane"),
    "Horse": lambda: equine("Horse", 2.05, 2.0, "HorseMane"),
    "Unicorn": lambda: equine("Unicorn", 2.1, 2.1, "UnicornMane", horn=True),
    "Little_TRex": lambda: dinosaur("Little_TRex", 0.95),
    "TRex": lambda: dinosaur("TRex", 1.25),
    "Stegosaurus": lambda: dinosaur("Stegosaurus", 1.05, plates=True),
}


def parts_of(kind):
    return MODELS[kind]()


def extent(kind):
    """(length along z, height, width along x) of the model in the enclosure."""
    lo = [1e9] * 3
    hi = [-1e9] * 3
    for _n, _s, c, size, _m, _p in parts_of(kind):
        for i in range(3):
            lo[i] = min(lo[i], c[i] - size[i] / 2)
            hi[i] = max(hi[i], c[i] + size[i] / 2)
    return hi[2] - lo[2], hi[1] - lo[1], hi[0] - lo[0]


def add_model(template, kind, line):
    """The model's parts as children of the template (in its scaled frame): renderers only."""
    s = LINE_SCALE[line]
    model = template.add(Node("Model"))
    for name, shape, c, size, material, pitch in parts_of(kind):
        n = model.add(Node(name, pos=tuple(v / s for v in c), rot=(pitch, 0, 0) if pitch else None))
        n.comp(mesh(shape, material, tuple(v / s for v in size), shadow=(name == "Body")))
    return model


def add_picture(parent, kind, box=100.0):
    """The model seen from its right side (its head to the right), drawn flat in a `box` x `box` square of
    canvas units round the parent's pivot."""
    parts = parts_of(kind)
    lo_z = min(c[2] - size[2] / 2 for _n, _s, c, size, _m, _p in parts)
    hi_z = max(c[2] + size[2] / 2 for _n, _s, c, size, _m, _p in parts)
    lo_y = min(c[1] - size[1] / 2 for _n, _s, c, size, _m, _p in parts)
    hi_y = max(c[1] + size[1] / 2 for _n, _s, c, size, _m, _p in parts)
    k = box * 0.9 / max(hi_z - lo_z, hi_y - lo_y)
    mz, my = (lo_z + hi_z) / 2, (lo_y + hi_y) / 2
    pic = parent.add(Node("Drawing"))
    for name, shape, c, size, material, pitch in parts:
        n = pic.add(Node(name, pos=((c[2] - mz) * k, (c[1] - my) * k, 0), rot=(0, 0, -pitch) if pitch else None))
        flat = "Box" if shape == "Cylinder" else shape
        n.comp(mesh(flat, material, (size[2] * k, size[1] * k, size[0] * k)))
    return pic
