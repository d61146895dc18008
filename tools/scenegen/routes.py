"""The visitor routes (botPath1 ... botPath9_Gate7) and the shop seat routes, as lists of (x, z) points.

A route is written as a chain of steps: ("at", index, point) fixes route point `index` at `point`;
("via", point) is a corner the walk must pass, so it becomes a route point of its own. Between two fixed
points the corners are kept and the remaining indexes are filled by splitting the longest pieces, so every
straight line between two consecutive route points lies on a path.

Route rules (the visitor walk): point 0 is the ticket stop in front of the gate (the visitor stands there
while its index is 1), point 2 is never a target (it lies on the straight line from 1 to 3), the visitor
idles at point w-1 for a watch index w and then walks to point w (both stand at the fence of the
enclosure it watches), it is removed on reaching point L-2 (the exit) and never walks to point L-1.
"""

import math

import layout as M

# The route choice table: per route, its watch indexes (botPath8 has 11 and 12) and the enclosures it
# passes. Every route passes the lion enclosure or the boulevard beside it.
WATCH = {1: (9,), 2: (18,), 3: (7,), 4: (15,), 5: (13,), 6: (15,), 7: (9,), 8: (11, 12), 9: (9,)}
PASSES = {
    1: ("lion",),
    2: ("lion",),
    3: ("monster",),
    4: ("monster",),
    5: ("monster", "unicorn"),
    6: ("unicorn",),
    7: ("monster", "unicorn", "dinosaur"),
    8: ("monster", "dinosaur"),
    9: ("unicorn", "dinosaur"),
}
WATCHES = {1: "lion", 2: "lion", 3: "monster", 4: "monster", 5: "unicorn", 6: "unicorn", 7: "dinosaur",
           8: "dinosaur", 9: "unicorn"}


def _dist(a, b):
    return math.hypot(b[0] - a[0], b[1] - a[1])


def _fill(start, corners, end, slots):
    """Points strictly between start and end: the corners plus extra points, `slots` in all."""
    if len(corners) > slots:
        raise ValueError("%d corners do not fit into %d route points" % (len(corners), slots))
    chain = [start] + list(corners) + [end]
    parts = [1] * (len(chain) - 1)
    for _ in range(slots - len(corners)):
        best = max(range(len(parts)), key=lambda i: (_dist(chain[i], chain[i + 1]) / parts[i], -i))
        parts[best] += 1
    out = []
    for i in range(len(chain) - 1):
        a, b = chain[i], chain[i + 1]
        for k in range(1, parts[i] + 1):
            if i == len(chain) - 2 and k == parts[i]:
                break  # the end itself
            t = k / parts[i]
            out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return out


def build(steps, length):
    points = [None] * length
    last_index, last_point, corners = None, None, []
    for step in steps:
        if step[0] == "via":
            corners.append(step[1])
            continue
        _, index, point = step
        if last_index is None:
            if index != 0 or corners:
                raise ValueError("a route starts with its point 0")
        else:
            between = _fill(last_point, corners, point, index - last_index - 1)
            for k, p in enumerate(between):
                points[last_index + 1 + k] = p
        points[index] = point
        last_index, last_point, corners = index, point, []
    if corners or last_index != length - 1 or any(p is None for p in points):
        raise ValueError("a route ends with its last point fixed")
    return points


def gate_prefix(gate):
    gx = M.GATE_X[gate]
    return [("at", 0, (gx, M.BOOTH_Z)), ("at", 1, (gx, M.INSIDE_Z)), ("at", 2, (gx, M.SKIP_Z)),
            ("at", 3, (gx, M.ENTER_Z)), ("at", 4, M.PLAZA_JUNCTION)]


def exit_suffix(length):
    return [("via", M.EXIT_INSIDE), ("at", length - 2, M.EXIT_POINT), ("at", length - 1, M.EXIT_BEYOND)]


def by_boulevard():
    return [("via", M.RETURN_JUNCTION)]


def by_east_lane():
    return [("via", M.E0)]


def visitor_route(route, gate):
    """Route `route` (1 ... 9) through gate `gate` (1 ... 7), L points of (x, z)."""
    v = M.view_spot
    n = M.L
    s = gate_prefix(gate)
    if route == 1:
        s += [("via", M.J0), ("at", 8, v("lion", "front", 0.3)), ("at", 9, v("lion", "front", 0.6)),
              ("via", M.E0), ("via", M.E1), ("via", M.J1), ("via", M.J0)] + by_boulevard()
    elif route == 2:
        s += [("via", M.J1), ("via", M.E1), ("at", 17, v("lion", "far", 0.75)),
              ("at", 18, v("lion", "far", 0.35))] + by_east_lane()
    elif route == 3:
        s += [("at", 5, M.J1), ("at", 6, v("monster", "front", 0.2)), ("at", 7, v("monster", "front", 0.55)),
              ("via", M.WL1), ("via", M.WL2), ("via", M.J2)] + by_boulevard()
    elif route == 4:
        s += [("via", M.J2), ("at", 14, v("monster", "back", 0.3)), ("at", 15, v("monster", "back", 0.65)),
              ("via", M.WL2), ("via", M.WL1), ("via", M.J1)] + by_boulevard()
    elif route == 5:
        s += [("via", M.J2), ("via", M.WL2), ("via", M.WL1), ("via", M.J1),
              ("at", 12, v("unicorn", "front", 0.3)), ("at", 13, v("unicorn", "front", 0.65)),
              ("via", M.E1)] + by_east_lane()
    elif route == 6:
        s += [("via", M.J2), ("via", M.E2), ("at", 14, v("unicorn", "far", 0.8)),
              ("at", 15, v("unicorn", "far", 0.4))] + by_east_lane()
    elif route == 7:
        s += [("via", M.J2), ("at", 8, v("dinosaur", "front", 0.3)), ("at", 9, v("dinosaur", "front", 0.65)),
              ("via", M.WL2), ("via", M.WL1), ("via", M.E1)] + by_east_lane()
    elif route == 8:
        s += [("via", M.J1), ("via", M.WL1), ("via", M.WL2), ("at", 10, v("dinosaur", "far", 0.15)),
              ("at", 11, v("dinosaur", "far", 0.45)), ("at", 12, v("dinosaur", "far", 0.75)),
              ("via", M.WLB), ("via", M.JB)] + by_boulevard()
    elif route == 9:
        s += [("via", M.J1), ("at", 8, v("unicorn", "front", 0.3)), ("at", 9, v("unicorn", "front", 0.65)),
              ("via", M.E1), ("via", M.E2), ("via", M.J2), ("via", v("dinosaur", "near", 0.2)),
              ("via", v("dinosaur", "near", 0.8)), ("via", (M.BX, -200.0))] + by_boulevard()
    else:
        raise ValueError(route)
    s += exit_suffix(n)
    return build(s, n)


def home_route():
    """The visitor template's own waypoints (kept when no row of the route choice table applies, as with
    the dinosaur enclosure open alone): through the first gate, past the lion enclosure on the boulevard,
    watching the dinosaurs at index 9."""
    v = M.view_spot
    n = M.L
    s = gate_prefix(1)
    s += [("via", M.J2), ("at", 8, v("dinosaur", "front", 0.3)), ("at", 9, v("dinosaur", "front", 0.65)),
          ("via", M.WL2), ("via", M.WLB), ("via", M.JB)] + by_boulevard()
    s += exit_suffix(n)
    return build(s, n)


def route_name(route, gate):
    return "botPath%d" % route if gate == 1 else "botPath%d_Gate%d" % (route, gate)


# ---- shop seat routes ------------------------------------------------------------------------------

SHOPS = {
    "coffee": {"door_out": (-77.0, M.W0), "door_in": (-77.0, -18.0), "junction": M.J0,
               "tables": [(-77.0, -36.0), (-91.0, -50.0), (-63.0, -50.0)]},
    "icecream": {"door_out": (34.0, M.W2), "door_in": (34.0, -154.0), "junction": M.J2,
                 "tables": [(34.0, -172.0), (20.0, -188.0), (48.0, -188.0)]},
}
SEAT_OFFSET = 2.2
APPROACH = 4.0
# Seats around a table, in the order of the seat routes: side (dx, dz) and the corners to walk round it.
SEAT_SIDES = [("N", (0, 1)), ("E", (1, 0)), ("W", (-1, 0)), ("S", (0, -1))]


def seats(shop):
    """Twelve seats: (table index, seat position, facing yaw towards the table, corners, approach)."""
    out = []
    for t, (tx, tz) in enumerate(SHOPS[shop]["tables"]):
        for side, (dx, dz) in SEAT_SIDES:
            seat = (tx + dx * SEAT_OFFSET, tz + dz * SEAT_OFFSET)
            approach = (tx + dx * APPROACH, tz + dz * APPROACH)
            if side == "N":
                corners = []
            elif side in ("E", "W"):
                corners = [(tx + dx * APPROACH, tz + APPROACH)]
            else:
                corners = [(tx + APPROACH, tz + APPROACH), (tx + APPROACH, tz - APPROACH)]
            yaw = math.degrees(math.atan2(-dx, -dz))  # facing the table centre
            out.append((t, seat, yaw, corners, approach))
    return out


def seat_route(shop, seat_index):
    """Seat route `seat_index` (0 ... 11) of a shop: SHOP_L points from the first gate to one seat."""
    sh = SHOPS[shop]
    table, seat, _, corners, approach = seats(shop)[seat_index]
    n = M.SHOP_L
    s = gate_prefix(1)
    s += [("via", sh["junction"]), ("via", sh["door_out"]), ("via", sh["door_in"])]
    s += [("via", c) for c in corners]
    s += [("at", n - 3, approach), ("at", n - 2, seat), ("at", n - 1, sh["tables"][table])]
    return build(s, n)


# ---- checks ----------------------------------------------------------------------------------------

def _inside(p, area, margin=0.0):
    return area[0] - margin <= p[0] <= area[1] + margin and area[2] - margin <= p[1] <= area[3] + margin


def _samples(a, b, step=0.5):
    n = max(1, int(math.ceil(_dist(a, b) / step)))
    return [(a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n) for k in range(n + 1)]


def _walked(points):
    """The straight pieces a visitor walks: 0-1, 1-3 (point 2 is never a target), 3-4, ..., (L-3)-(L-2)."""
    order = [0, 1] + list(range(3, len(points) - 1))
    return [(points[a], points[b]) for a, b in zip(order, order[1:])]


def enclosure_area(line):
    a = M.enclosure_point(line, 0, 0)
    b = M.enclosure_point(line, M.ENCLOSURE_SIZE, M.ENCLOSURE_SIZE)
    return (min(a[0], b[0]), max(a[0], b[0]), min(a[2], b[2]), max(a[2], b[2]))


def check_visitor_route(name, points, watch, watched):
    """Raises ValueError when a route breaks a route rule."""
    problems = []
    if len(points) != M.L:
        problems.append("has %d points, not %d" % (len(points), M.L))
    p1, p2, p3 = points[1], points[2], points[3]
    if abs(_dist(p1, p2) + _dist(p2, p3) - _dist(p1, p3)) > 1e-6:
        problems.append("point 2 is not on the straight line from point 1 to point 3")
    if points[0][1] <= M.FRONT_Z or points[1][1] >= M.FRONT_Z:
        problems.append("points 0 and 1 are not in front of and behind the front wall")
    if points[-2][1] <= M.FRONT_Z or points[-1][1] <= points[-2][1]:
        problems.append("point L-2 is not beyond the exit, or point L-1 not beyond it")
    blocked = [enclosure_area(line) for line in M.ENCLOSURES] + \
              [M.MONEY_AREA, M.FOOD_AREA, M.COFFEE_AREA, M.ICECREAM_AREA, M.CIRCUS_AREA]
    for a, b in _walked(points):
        for s in _samples(a, b):
            if not any(_inside(s, area) for _, area, _ in M.PATHS) or any(_inside(s, area) for area in blocked):
                problems.append("leaves the paths at (%.1f, %.1f)" % s)
                break
    for w in watch:
        for i in (w - 1, w):
            area = enclosure_area(watched)
            if not _inside(points[i], area, 10.0):
                problems.append("watch point %d is not at the %s enclosure" % (i, watched))
    if problems:
        raise ValueError(name + ": " + "; ".join(problems))


def check_seat_route(name, shop, index, points):
    sh = SHOPS[shop]
    area = M.COFFEE_AREA if shop == "coffee" else M.ICECREAM_AREA
    problems = []
    if len(points) != M.SHOP_L:
        problems.append("has %d points" % len(points))
    seat_table = seats(shop)[index][0]
    walked = _walked(points)
    for k, (a, b) in enumerate(walked):
        for s in _samples(a, b):
            if not (any(_inside(s, p) for _, p, _ in M.PATHS) or _inside(s, area)):
                problems.append("leaves the paths at (%.1f, %.1f)" % s)
                break
            for t, (tx, tz) in enumerate(sh["tables"]):
                near_own_seat = t == seat_table and k == len(walked) - 1
                if not near_own_seat and _dist(s, (tx, tz)) < 2.0:
                    problems.append("walks through table %d at (%.1f, %.1f)" % (t, s[0], s[1]))
                    break
    if problems:
        raise ValueError(name + ": " + "; ".join(problems))


def check_all():
    for gate in range(1, 8):
        for r in range(1, 10):
            check_visitor_route(route_name(r, gate), visitor_route(r, gate), WATCH[r], WATCHES[r])
    check_visitor_route("Home", home_route(), (9,), "dinosaur")
    for shop in ("coffee", "icecream"):
        for i in range(12):
            check_seat_route("%s seat route %d" % (shop, i + 1), shop, i, seat_route(shop, i))
