"""Component builders for the scene generator: engine components as plain dicts with their field names."""

from scene_tree import Node


def mesh(shape, material, size=(1, 1, 1), offset=(0, 0, 0), shadow=False, enabled=True):
    c = {"type": "MeshRenderer", "mesh": shape, "material": material, "meshScale": list(size)}
    if offset != (0, 0, 0):
        c["meshOffset"] = list(offset)
    if shadow:
        c["castShadow"] = True
    if not enabled:
        c["enabled"] = False
    return c


def sprite(name, size=(1, 1), color=(1, 1, 1, 1), billboard=True, enabled=True):
    c = {"type": "SpriteRenderer", "sprite": name, "size": list(size), "color": list(color), "billboard": billboard}
    if not enabled:
        c["enabled"] = False
    return c


def box_collider(size, center=(0, 0, 0), trigger=False, enabled=True):
    c = {"type": "BoxCollider", "size": list(size)}
    if center != (0, 0, 0):
        c["center"] = list(center)
    if trigger:
        c["isTrigger"] = True
    if not enabled:
        c["enabled"] = False
    return c


def capsule_collider(radius, height, center=(0, 0, 0), trigger=False):
    c = {"type": "CapsuleCollider", "radius": radius, "height": height}
    if center != (0, 0, 0):
        c["center"] = list(center)
    if trigger:
        c["isTrigger"] = True
    return c


def rigidbody(kinematic=True, gravity=False):
    return {"type": "Rigidbody", "isKinematic": kinematic, "useGravity": gravity}


def animator(controller, ints=(), bools=(), enabled=True):
    params = [{"name": n, "type": "Int", "intValue": v} for n, v in ints]
    params += [{"name": n, "type": "Bool", "boolValue": 1 if v else 0} for n, v in bools]
    c = {"type": "Animator", "controller": controller}
    if params:
        c["parameters"] = params
    if not enabled:
        c["enabled"] = False
    return c


def particles(color=(1, 0.9, 0.3, 1), duration=1.5, loop=False, enabled=True):
    c = {"type": "ParticleSystem", "duration": duration, "loop": loop, "color": list(color)}
    if not enabled:
        c["enabled"] = False
    return c


def audio(clip=None, loop=False, volume=1.0, play_on_awake=False):
    c = {"type": "AudioSource", "playOnAwake": play_on_awake, "loop": loop, "volume": volume}
    if clip:
        c["clip"] = clip
    return c


# ---- UI --------------------------------------------------------------------------------------------

def rect(amin=(0.5, 0.5), amax=None, pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax if amax else amin),
            "anchoredPosition": list(pos), "sizeDelta": list(size), "pivot": list(pivot)}


def stretch(margin=0):
    return rect((0, 0), (1, 1), (0, 0), (-2 * margin, -2 * margin))


def image(sprite_name="panel", color=(1, 1, 1, 1), raycast=False, enabled=True, fill=None, fill_amount=1.0):
    c = {"type": "Image", "sprite": sprite_name, "color": list(color), "raycastTarget": raycast}
    if fill:
        c["imageType"] = "Filled"
        c["fillMethod"] = fill
        c["fillAmount"] = fill_amount
    if not enabled:
        c["enabled"] = False
    return c


def text(s, size=40, color=(1, 1, 1, 1), align="MiddleCenter", bold=False):
    return {"type": "Text", "text": s, "fontSize": size, "color": list(color), "alignment": align,
            "bold": bold, "raycastTarget": False}


def bind(target, component, method, argument=None):
    b = {"target": target, "component": component, "method": method}
    if argument is not None:
        b["argument"] = argument
    return b


def button(*bindings):
    return {"type": "Button", "onClick": list(bindings)}


def canvas_overlay(order):
    return {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "sortingOrder": order,
            "referenceResolution": [1080, 1920], "match": 0.5}


def canvas_world(order=0):
    """A world-space canvas; of two labels that would overlap on the screen, the window draws the one of
    the higher sorting order (then the nearer one)."""
    c = {"type": "Canvas", "renderMode": "WorldSpace"}
    if order:
        c["sortingOrder"] = order
    return c


def ui(name, r, *comps, active=None, children=()):
    n = Node(name, active=active)
    n.comp(r)
    for c in comps:
        n.comp(c)
    for ch in children:
        n.add(ch)
    return n


def label(name, s, r, size=40, color=(1, 1, 1, 1), bold=False, active=None):
    return ui(name, r, text(s, size, color, bold=bold), active=active)


def world_label(name, s, pos, rot=(90, 0, 0), width=4.0, size=60, color=(1, 1, 1, 1), order=0):
    """A text lying in the world: a small world-space canvas (100 canvas units to 1 world unit)."""
    n = Node(name, pos=pos, rot=rot, scale=(0.01, 0.01, 0.01))
    n.comp(rect(size=(width * 100, max(100, size * 1.3))))
    n.comp(canvas_world(order))
    t = n.add(Node("Text"))
    t.comp(stretch()).comp(text(s, size, color, bold=True))
    return n
