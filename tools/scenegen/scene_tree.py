"""The object tree of a scene file and its deterministic JSON text.

A scene is built in Python as a tree of Node objects. Component fields may hold other nodes (or lists of
nodes); they become references when the scene is written: "Root/Child" for scene objects, "template:T/Child"
for objects of another template, and "./Child" (or ".") for objects of the template being written, so that
an instantiated copy refers to its own children.

Components that belong to subsystems not yet in the game are kept on their node as "later" components:
they are written as a comment key "_Type" on the object (the loader skips keys starting with '_'), or as
real components when their type is listed in `enabled_later`.
"""

import json
import math


class Node:
    def __init__(self, name, pos=None, rot=None, scale=None, tag=None, layer=None, active=None):
        if "/" in name or ":" in name:
            raise ValueError("object names may not contain '/' or ':': " + name)
        self.name = name
        self.pos = pos
        self.rot = rot
        self.scale = scale
        self.tag = tag
        self.layer = layer
        self.active = active
        self.parent = None
        self.template = False
        self.components = []
        self.later = []      # (type, fields) of components that later subsystems add
        self.notes = {}      # other comment keys, written as "_key"
        self.children = []

    # ---- building ----------------------------------------------------------------------------------
    def add(self, child):
        if child.parent is not None:
            raise ValueError(child.name + " has a parent already")
        if any(c.name == child.name for c in self.children):
            raise ValueError("two children of " + self.path() + " are named " + child.name)
        child.parent = self
        self.children.append(child)
        return child

    def comp(self, component):
        self.components.append(component)
        return self

    def add_later(self, type_name, fields):
        self.later.append((type_name, fields))
        return self

    def child(self, name):
        for c in self.children:
            if c.name == name:
                return c
        raise KeyError(self.path() + " has no child " + name)

    # ---- references --------------------------------------------------------------------------------
    def root(self):
        n = self
        while n.parent is not None:
            n = n.parent
        return n

    def path(self):
        names = []
        n = self
        while n is not None:
            names.append(n.name)
            n = n.parent
        return "/".join(reversed(names))

    def world_pos(self):
        """Position in the world, for nodes whose ancestors are neither rotated nor scaled."""
        x = y = z = 0.0
        n = self
        while n is not None:
            if n.pos is not None:
                x += n.pos[0]
                y += n.pos[1]
                z += n.pos[2]
            n = n.parent
        return (x, y, z)


def ref_text(node, context):
    """The reference to `node` as written inside `context` (a template root, or None in the scene)."""
    root = node.root()
    if root.template:
        if context is root:
            if node is root:
                return "."
            return "./" + node.path()[len(root.name) + 1:]
        return "template:" + node.path()
    if context is not None:
        raise ValueError("template " + context.name + " refers to the scene object " + node.path())
    if node.parent is None:
        return "/" + node.name
    return node.path()


def _number(v):
    if isinstance(v, bool):
        return v
    if isinstance(v, int):
        return v
    if isinstance(v, float):
        if not math.isfinite(v):
            raise ValueError("not a finite number")
        r = round(v, 4)
        if r == int(r) and abs(r) < 1e9:
            return int(r)
        return r
    return v


def convert(value, context):
    if isinstance(value, Node):
        return ref_text(value, context)
    if isinstance(value, (list, tuple)):
        return [convert(v, context) for v in value]
    if isinstance(value, dict):
        return {k: convert(v, context) for k, v in value.items()}
    return _number(value)


def node_json(node, context, enabled_later):
    d = {"name": node.name}
    if node.tag is not None:
        d["tag"] = node.tag
    if node.layer is not None:
        d["layer"] = node.layer
    if node.active is not None:
        d["active"] = node.active
    if node.pos is not None:
        d["position"] = convert(node.pos, context)
    if node.rot is not None:
        d["rotation"] = convert(node.rot, context)
    if node.scale is not None:
        d["scale"] = convert(node.scale, context)
    comps = [convert(c, context) for c in node.components]
    for type_name, fields in node.later:
        c = {"type": type_name}
        c.update(fields)
        if type_name in enabled_later:
            comps.append(convert(c, context))
        else:
            d["_" + type_name] = convert(fields, context)
    if comps:
        d["components"] = comps
    for k, v in node.notes.items():
        d["_" + k] = convert(v, context)
    if node.children:
        d["children"] = [node_json(c, context, enabled_later) for c in node.children]
    return d


def scene_json(name, comment, materials, clips, templates, objects, enabled_later=()):
    enabled_later = set(enabled_later)
    doc = {"name": name, "_comment": comment}
    assets = {"materials": {k: convert(v, None) for k, v in materials.items()}}
    if clips:
        assets["clips"] = {k: convert(v, None) for k, v in clips.items()}
    doc["assets"] = assets
    doc["templates"] = [node_json(t, t, enabled_later) for t in templates]
    doc["objects"] = [node_json(o, None, enabled_later) for o in objects]
    return doc


# ---- text ------------------------------------------------------------------------------------------

def _inline(v):
    """Short arrays of scalars are written on one line."""
    return isinstance(v, list) and len(v) <= 4 and all(not isinstance(x, (list, dict)) for x in v)


def dumps(value, indent=0):
    """JSON text with sorted keys, two-space indent, and short scalar arrays on one line."""
    pad = "  " * indent
    inner = "  " * (indent + 1)
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = [inner + json.dumps(k) + ": " + dumps(value[k], indent + 1) for k in sorted(value)]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        if _inline(value):
            return "[" + ", ".join(json.dumps(v) for v in value) + "]"
        items = [inner + dumps(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value)
