"""Where everything in the zoo stands: the map as numbers, shared by the world builder and the routes.

Axes: x to the right, y up, z forward. The main camera looks down at yaw 160, so -z is "up" on the screen:
the entrance is at the bottom (z = 40 and beyond), the zoo grows upwards to z = -210.

    z =  58        entrance strip: visitors appear at npcSpawn, x drawn from -49 to 28
    z =  40        front wall with the seven gates and the exit (x = 44)
    z = 40 .. -2   plaza: keeper start, gate pads, money area
    z = -2 .. -10  walk 0
    z = -14 .. -66 row 1: coffee shop | food area | boulevard | lion | east lane | circus plot
    z = -69 .. -77 walk 1
    z = -80 .. -136 row 2: monster | boulevard | unicorn | east lane
    z = -139 .. -147 walk 2
    z = -150 .. -202 row 3: dinosaur | boulevard | ice-cream shop
    z = -203 .. -211 back walk
    x = -363       merge board (FusionArea), far away to the west
"""

# Visitor template path length (BotPlayer.Path) and shop visitor path length (BotPlayer_Coffee.Path).
L = 25
SHOP_L = 16

# Paths (centre lines).
BX = -10.0            # boulevard, x in [-16, -4], from the plaza to the back walk
W0, W1, W2, WB = -6.0, -73.0, -143.0, -207.0   # walks across the zoo
EL, WL = 68.0, -88.0  # east lane (x in [64, 72]) and west lane (x in [-92, -84])
PLAZA_Z = (-2.0, 40.0)
GROUND = {"x": (-110.0, 112.0), "z": (-216.0, 70.0)}
FENCE = {"x": (-104.0, 108.0), "z": (-214.0, 40.0)}

# Walkable ground: (name, area (x0, x1, z0, z1), material). Visitor routes stay on it.
_X0, _X1 = FENCE["x"][0] + 2, FENCE["x"][1] - 2
PATHS = [
    ("Plaza", (-60.0, 74.0, PLAZA_Z[0], PLAZA_Z[1]), "Plaza"),
    ("EntranceStrip", (-60.0, 56.0, 40.0, 62.0), "Plaza"),
    ("Boulevard", (BX - 6, BX + 6, WB - 4, PLAZA_Z[0]), "Path"),
    ("Walk0", (_X0, _X1, W0 - 4, W0 + 4), "Path"),
    ("Walk1", (_X0, _X1, W1 - 4, W1 + 4), "Path"),
    ("Walk2", (_X0, _X1, W2 - 4, W2 + 4), "Path"),
    ("BackWalk", (WL - 4, EL + 4, WB - 4, WB + 4), "Path"),
    ("EastLane", (EL - 4, EL + 4, W2, W0), "Path"),
    ("WestLane", (WL - 4, WL + 4, WB, W1), "Path"),
    ("CoffeeDoorway", (-81.0, -73.0, -14.0, W0 - 4), "Path"),
    ("IceCreamDoorway", (30.0, 38.0, W2 - 7, W2 - 4), "Path"),
]

# Entrance.
FRONT_Z = 40.0
SPAWN = (-10.0, 0.0, 58.0)            # npcSpawn; SpwanPeople moves each visitor to x in [-49, 28]
GATE_X = {1: -9.0, 2: 3.0, 3: -21.0, 4: 15.0, 5: -33.0, 6: 27.0, 7: -45.0}
BOOTH_Z, INSIDE_Z, SKIP_Z, ENTER_Z = 45.0, 35.0, 31.0, 27.0   # route points 0, 1, 2, 3
GATE_PAD_Z = 31.0
EXIT_X = 44.0
EXIT_INSIDE = (EXIT_X, 30.0)
EXIT_POINT = (EXIT_X, 44.0)           # route point L-2: the visitor is removed on reaching it
EXIT_BEYOND = (EXIT_X, 56.0)          # route point L-1: never walked to

KEEPER_START = (-8.0, 0.0, 20.0)

# Junctions.
J0, J1, J2, JB = (BX, W0), (BX, W1), (BX, W2), (BX, WB)
E0, E1, E2 = (EL, W0), (EL, W1), (EL, W2)
WL1, WL2, WLB = (WL, W1), (WL, W2), (WL, WB)
PLAZA_JUNCTION = (BX, 18.0)
RETURN_JUNCTION = (BX, 22.0)

# Areas (x0, x1, z0, z1) with x0 < x1 and z0 < z1.
MONEY_AREA = (6.0, 22.0, 0.0, 16.0)
FOOD_AREA = (-50.0, -20.0, -50.0, -14.0)
COFFEE_AREA = (-100.0, -54.0, -66.0, -14.0)
ICECREAM_AREA = (8.0, 60.0, -202.0, -150.0)
CIRCUS_AREA = (76.0, 104.0, -66.0, -14.0)
BOARD_CENTRE = (-363.0, 0.0, 0.0)     # the merge board: tokens are dragged in x [-372, -354], z [-18, 18]

# Enclosures: the fence nearest the boulevard is at x = edge, the enclosure grows away from it by
# su * u (u from 0 to 52) and backwards from its front fence by v (z = front - v, v from 0 to 52). The pad
# strip between the boulevard and the enclosure is u in [-10, 0].
ENCLOSURE_SIZE = 52.0
STAGE_B = 36.0
STAGE_A = 20.0
ENCLOSURES = {
    "lion": {"edge": 8.0, "su": 1, "front": -14.0},
    "monster": {"edge": -26.0, "su": -1, "front": -80.0},
    "unicorn": {"edge": 8.0, "su": 1, "front": -80.0},
    "dinosaur": {"edge": -26.0, "su": -1, "front": -150.0},
}
PAD_U = -5.0
# Crate targets per land level, in rows by the feeding spot.
CRATE_TARGET_ROWS = 5
CRATE_TARGET_COLUMNS = 6
PAD_V = {"land": 6.0, "add": 15.0, "merge": 24.0, "food": 34.0}
UNLOCK_PAD_Z = {"monster": -73.0, "unicorn": -73.0, "dinosaur": -143.0}


def enclosure_point(line, u, v, y=0.0):
    e = ENCLOSURES[line]
    return (e["edge"] + e["su"] * u, y, e["front"] - v)


def view_spot(line, side, t):
    """A point on the path beside an enclosure, where visitors stand and watch: side "front" (the walk in
    front of the front fence), "back" (the walk behind it), "far" (the lane beyond the far fence) or "near"
    (the boulevard's edge beside the pad strip); t in [0, 1] runs along that fence."""
    e = ENCLOSURES[line]
    s = ENCLOSURE_SIZE
    if side == "front":
        x, _, z = enclosure_point(line, 6 + t * (s - 12), -5.0)
    elif side == "back":
        x, _, z = enclosure_point(line, 6 + t * (s - 12), s + 8.0)
    elif side == "far":
        x, _, z = enclosure_point(line, s + 8.0, 6 + t * (s - 12))
    elif side == "near":
        x, _, z = enclosure_point(line, -13.0, 6 + t * (s - 12))
    else:
        raise ValueError(side)
    return (x, z)


def gate_point(k, z):
    return (GATE_X[k], z)
