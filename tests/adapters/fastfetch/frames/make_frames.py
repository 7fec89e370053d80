#!/usr/bin/env python3
# Writes one fastfetch configuration per frame style, its modules array holding the group rows
# the configuration generator draws (top, bottom and connector lines), for the box-redrawing
# goldens. Run from this folder; the .jsonc files are committed.
import json

CH = {  # TL TR BL BR H V UJ DJ
    "square": "┌┐└┘─│┴┬", "rounded": "╭╮╰╯─│┴┬", "double": "╔╗╚╝═║╩╦", "heavy": "┏┓┗┛━┃┻┳",
    "dashed": "┌┐└┘╌┆┴┬", "corners_square": "┌┐└┘─│┴┬", "corners_rounded": "╭╮╰╯─│┴┬",
    "connected": "┌┐└┘─│┴┬", "connected_rounded": "╭╮╰╯─│┴┬", "left_rounded": "┌┐└┘─│┴┬",
    "left_heavy": "┌┐└┘─│┴┬", "top_bottom": "┌┐└┘─│┴┬", "shadow3d": "┌┐└┘─│┴┬",
    "corners_double": "┌┐└┘─│┴┬", "connected_double": "╔╗╚╝═║╩╦", "connected_heavy": "┏┓┗┛━┃┻┳",
    "dotted": "┌┐└┘┄┆┴┬", "ascii": "++++-|++",
}
CONNECTED = {"connected", "connected_rounded", "connected_double", "connected_heavy"}
CORNERS = {"corners_square", "corners_rounded"}
TITLES = ["Hardware", "Software and a title that is rather long", ""]
COLORS = ["red", "38;5;75", ""]
GROUPS = [
    [{"type": "cpu", "keyColor": "blue"}, "gpu", "memory"],
    [{"type": "os", "keyColor": "green"}, "kernel", {"type": "packages", "key": "└ Pakete"}],
    [{"type": "uptime", "keyColor": "yellow"}, {"type": "locale", "key": "└ Sprache"}],
]


def bottom(style, g, last):
    tl, tr, bl, br, h, v, uj, dj = CH[style]
    f = " " if style in CORNERS else h
    if style == "left_rounded": return "╰─"
    if style == "left_heavy": return "┗━"
    if style == "top_bottom": return "─" * 54
    if style == "shadow3d": return "└" + "━" * 52 + "┛"
    if style == "corners_double": return "╚═" + " " * 50 + "═╝"
    if style in CONNECTED and not last: return bl + f * 26 + dj + f * 25 + br
    return bl + f * 52 + br


def top(style, g, title):
    tl, tr, bl, br, h, v, uj, dj = CH[style]
    f = " " if style in CORNERS else h
    T = title.strip()
    if style == "left_rounded": return "╭─ " + T if T else "╭─"
    if style == "left_heavy": return "┏━ " + T if T else "┏━"
    if style == "top_bottom":
        if not T: return "─" * 54
        t = "── " + T + " "
        fill = 54 - len(t) if len(t) < 55 else 0
        return t + "─" * (3 if fill < 4 else fill)
    if style == "corners_double":
        if not T: return "╔═" + " " * 50 + "═╗"
        t = "═ " + T + " "
        fill = max(51 - len(t) if len(t) < 52 else 0, 1)
        return "╔" + t + " " * fill + "═╗"
    joined = style in CONNECTED and g > 0
    if not T:
        return tl + f * 26 + uj + f * 25 + tr if joined else tl + f * 52 + tr
    t = (" " + T + " ") if style in CORNERS else (h + " " + T + " ")
    n = len(t)
    fill = 52 - n if n < 53 else 0
    if joined:
        if n < 26: return tl + t + f * (26 - n) + uj + f * 25 + tr
        if fill >= 3:
            a = fill // 2
            return tl + t + f * a + uj + f * (fill - a - 1) + tr
    return tl + t + f * fill + tr


# Every row the generator writes starts with this colour code: the mark the wrapper knows it by.
MARK = "{#39;49}"


def wrap(color, text):
    return MARK + ("{#" + color.strip() + "}" + text + "{#}" if color.strip() else text)


def first_key_color(group):
    for m in group:
        if isinstance(m, dict) and "keyColor" in m: return m["keyColor"]
    return ""


def modules(style):
    out = []
    for g, group in enumerate(GROUPS):
        last = g == len(GROUPS) - 1
        color = COLORS[g] if COLORS[g].strip() else first_key_color(group)
        out.append({"type": "custom", "format": wrap(color, top(style, g, TITLES[g]))})
        out += group
        out.append({"type": "custom", "format": wrap(color, bottom(style, g, last))})
        if not last:
            if style in CONNECTED: out.append({"type": "custom", "format": wrap(color, " " * 27 + CH[style][5])})
            else: out.append("break")
    return out


for style in CH:
    with open(f"{style}.jsonc", "w", encoding="utf-8") as f:
        f.write("// Group rows of the frame style " + style + ".\n")
        f.write(json.dumps({"logo": {"source": "fakeos"}, "modules": modules(style)}, ensure_ascii=False, indent=2))
        f.write("\n")

# A logo with junctions beside a top that must be widened.
with open("junction_logo.jsonc", "w", encoding="utf-8") as f:
    f.write(json.dumps({"logo": "junction", "modules": [
        {"type": "custom", "format": MARK + "{#36}╭─ Hardware ─╮{#}"}, "cpu", "memory",
        {"type": "custom", "format": MARK + "{#36}╰────────────╯{#}"}]}, ensure_ascii=False, indent=2) + "\n")
