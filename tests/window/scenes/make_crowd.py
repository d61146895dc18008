#!/usr/bin/env python3
"""Writes crowd.json: a benchmark scene for the window with 300 visitors (a running capsule body with
a head, each casting a shadow), 200 money blocks, 40 crates, a see-through gate and a HUD, on engine
parts only. Measure with:
    zoo play --scene tests/window/scenes/crowd.json --width 1280 --height 720 --bench-frames 600
"""
import json
import math
import os
import random

random.seed(7)
objects = [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 40, -40], "rotation": [45, 0, 0],
     "components": [{"type": "Camera", "orthographic": True, "orthographicSize": 18, "nearClipPlane": -180,
                     "farClipPlane": 300}]},
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [120, 1, 120]},
                    {"type": "MeshRenderer", "mesh": "Box", "material": "Grass", "meshScale": [120, 1, 120]}]},
    {"name": "Gate", "position": [0, 1.5, -6],
     "components": [{"type": "MeshRenderer", "mesh": "Box", "material": "Glass", "meshScale": [8, 3, 0.4]}]},
]
visitors = []
for i in range(300):
    a = random.uniform(0, 2 * math.pi)
    r = random.uniform(3, 28)
    visitors.append({
        "name": f"Visitor{i}", "position": [round(r * math.cos(a), 2), 1, round(r * math.sin(a), 2)],
        "rotation": [0, random.randrange(360), 0],
        "components": [
            {"type": "MeshRenderer", "mesh": "Capsule", "material": f"Shirt{i % 4}", "meshScale": [0.8, 1.6, 0.8],
             "castShadow": True},
            {"type": "Animator", "controller": "visitor",
             "parameters": [{"name": "player", "type": "Int", "intValue": 1 if i % 3 else 0}]}],
        "children": [{"name": "Head", "position": [0, 1.05, 0],
                      "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": "Skin",
                                      "meshScale": [0.6, 0.6, 0.6]}]}]})
objects.append({"name": "Visitors", "children": visitors})
money = [{"name": f"Money{i}", "position": [-20 + (i % 20) * 0.7, 0.1 + (i // 20) * 0.2, 20],
          "components": [{"type": "MeshRenderer", "mesh": "Box", "material": "Money", "meshScale": [0.6, 0.18, 0.4]}]}
         for i in range(200)]
objects.append({"name": "Money", "children": money})
crates = [{"name": f"Crate{i}", "position": [15 + (i % 8) * 1.1, 0.5, -20 + (i // 8) * 1.1],
           "components": [{"type": "BoxCollider", "size": [1, 1, 1]},
                          {"type": "MeshRenderer", "mesh": "Box", "material": "Crate", "castShadow": True}]}
          for i in range(40)]
objects.append({"name": "Crates", "children": crates})
objects.append({
    "name": "HUD", "components": [{"type": "Canvas", "referenceResolution": [1080, 1920], "match": 0.5}],
    "children": [
        {"name": "Money", "components": [
            {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
             "anchoredPosition": [40, -40], "sizeDelta": [360, 110]},
            {"type": "Image", "sprite": "panel", "color": [0, 0, 0, 0.45]}],
         "children": [{"name": "Amount", "components": [
             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             {"type": "Text", "text": "12345", "fontSize": 64, "bold": True}]}]},
        {"name": "Ring", "components": [
            {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
             "anchoredPosition": [-40, -40], "sizeDelta": [140, 140]},
            {"type": "Image", "sprite": "ring", "imageType": "Filled", "fillAmount": 0.7, "color": [1, 0.8, 0.1, 1]}]}]})
scene = {
    "name": "crowd",
    "_comment": "Written by make_crowd.py: a benchmark scene for the window.",
    "assets": {"materials": {
        "Grass": {"color": [0.36, 0.62, 0.32, 1]}, "Glass": {"color": [0.8, 0.9, 1, 0.25]},
        "Skin": {"color": [0.95, 0.8, 0.65, 1]}, "Money": {"color": [0.3, 0.75, 0.3, 1]},
        "Crate": {"color": [0.6, 0.42, 0.25, 1]},
        **{f"Shirt{i}": {"color": c} for i, c in enumerate(
            [[0.9, 0.3, 0.3, 1], [0.3, 0.5, 0.9, 1], [0.95, 0.8, 0.2, 1], [0.6, 0.3, 0.8, 1]])}}},
    "objects": objects,
}
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "crowd.json"), "w") as f:
    json.dump(scene, f, separators=(",", ":"))
    f.write("\n")
