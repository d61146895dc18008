"""Reads the field lists of the zoo controller and the HUD registry from their X-macro headers, so the
generator can check that the scene sets every reference the code expects."""

import os
import re

_DEFINE = re.compile(r"#define\s+(\w+)\(([^)]*)\)\s*(.*)")


def _defines(text):
    lines = text.split("\n")
    out, i = {}, 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("#define"):
            body = line
            while body.endswith("\\"):
                i += 1
                body = body[:-1] + " " + lines[i]
            m = _DEFINE.match(body)
            if m:
                params = [p.strip() for p in m.group(2).split(",") if p.strip()]
                out[m.group(1)] = (params, m.group(3))
        i += 1
    return out


def _calls(body):
    """Top-level IDENT(args) calls of a macro body, with their comma-separated arguments."""
    calls, i = [], 0
    ident = re.compile(r"[A-Za-z_]\w*")
    while i < len(body):
        m = ident.match(body, i)
        if not m:
            i += 1
            continue
        j = m.end()
        while j < len(body) and body[j] == " ":
            j += 1
        if j >= len(body) or body[j] != "(":
            i = m.end()
            continue
        depth, k, args, start = 0, j, [], j + 1
        while k < len(body):
            c = body[k]
            if c in "(<":
                depth += 1
            elif c in ")>":
                depth -= 1
                if depth == 0:
                    args.append(body[start:k].strip())
                    break
            elif c == "," and depth == 1:
                args.append(body[start:k].strip())
                start = k + 1
            k += 1
        calls.append((m.group(0), args))
        i = k + 1
    return calls


def _substitute(text, params, args):
    for p, a in zip(params, args):
        text = re.sub(r"\b%s\b" % re.escape(p), a, text)
    return re.sub(r"\s*##\s*", "", text)


def _expand(defines, name, args, out):
    params, body = defines[name]
    body = _substitute(body, params, args)
    for callee, cargs in _calls(body):
        if callee == "X":
            out.append((cargs[0], cargs[1]))
        elif callee in defines:
            _expand(defines, callee, cargs, out)


def read_fields(header, top):
    """[(type, name)] of the X-macro list `top` in `header`."""
    with open(header, encoding="utf-8") as f:
        defines = _defines(f.read())
    out = []
    params, _ = defines[top]
    _expand(defines, top, ["X"] + [""] * (len(params) - 1), out)
    return out


def source_dir():
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def controller_fields():
    return read_fields(os.path.join(source_dir(), "zoo", "core", "zoo_state_fields.hpp"), "ZOO_STATE_FIELDS")


def hud_fields():
    return read_fields(os.path.join(source_dir(), "zoo", "core", "screen_container_fields.hpp"), "ZOO_HUD_FIELDS")


REFERENCE_KINDS = ("Obj", "Points", "TextRef", "ParticlesRef", "AnimatorRef", "MaterialRef", "ImageRef", "ClipRef")


def is_reference(kind):
    return kind in REFERENCE_KINDS or kind.startswith("engine::Ref<")
