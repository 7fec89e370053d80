#!/usr/bin/python3
"""The stand-in's side of a test run ("-c FILE --pipe true --logo none --show-errors true").

First it refuses loudly, with exit code 97, a file a sanitised copy can never be: not compact
JSON plus one line feed, another root key, a key or string that starts programs, a command or
network module, a logo that is not built-in or literal text. A bypassed sanitiser therefore
fails the test. Then it answers the way fastfetch 2.65 does for what the tests need.
"""
import json
import re
import sys

REFUSED = 97
BLOCKED_KEYS = {"lua", "preload", "prerun", "exec", "command", "shell"}
DISPLAY_KEYS = {"stat", "pipe", "showErrors", "disableLinewrap", "hideCursor", "separator", "color",
                "brightColor", "duration", "size", "temp", "bar", "percent", "freq", "fraction", "noBuffer",
                "key", "constants"}
GENERAL_KEYS = {"thread", "wmiTimeout", "processingTimeout", "dsForceDrm", "detectVersion"}
COMMON_MEMBERS = {"type", "key", "keyColor", "keyWidth", "keyIcon", "format", "outputColor", "condition"}
# Members fastfetch 2.65 knows beyond the common ones, for the modules the tests use.
MODULE_MEMBERS = {
    "physicaldisk": ("PhysicalDisk", {"temp", "namePrefix"}),
    "disk": ("Disk", {"folders", "showRegular", "showExternal", "showHidden", "showSubvolumes",
                      "showReadOnly", "showUnknown", "useAvailable", "percent"}),
    "cpu": ("CPU", {"temp", "showPeCoreCount", "percent"}),
    "memory": ("Memory", {"percent"}),
    "os": ("OS", set()),
    "custom": ("Custom", set()),
}
COLOR_NAMES = {"reset", "bright", "dim", "italic", "underline", "blink", "inverse", "hidden", "strike", "bold",
               "light", "black", "red", "green", "yellow", "blue", "magenta", "cyan", "white", "default"}


def refuse(why):
    sys.stderr.write("STAND-IN REFUSED an unsanitised configuration: %s\n" % why)
    sys.exit(REFUSED)


def known_modules():
    with open(sys.argv[2]) as f:
        return {line.split(")", 1)[1].split(":", 1)[0].strip().lower() for line in f if ")" in line}


def check_compact(text):
    if not text.endswith("\n") or text.endswith("\n\n"):
        refuse("not one line feed at the end")
    body = text[:-1]
    in_string = escaped = False
    for c in body:
        if in_string:
            if escaped:
                escaped = False
            elif c == "\\":
                escaped = True
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif c in " \t\r\n":
            refuse("white space outside strings")

    def no_duplicates(pairs):
        keys = [k for k, _ in pairs]
        if len(keys) != len(set(keys)):
            refuse("a repeated key")
        return dict(pairs)

    try:
        return json.loads(body, object_pairs_hook=no_duplicates, parse_float=str, parse_int=str)
    except ValueError as e:
        refuse("not JSON: %s" % e)


def check_blocked(value):
    if isinstance(value, dict):
        for k, v in value.items():
            if k.lower() in BLOCKED_KEYS:
                refuse("blocked key %s" % k)
            check_blocked(v)
    elif isinstance(value, list):
        for v in value:
            check_blocked(v)
    elif isinstance(value, str) and "lua:" in value.lower():
        refuse("a lua: string")


def valid_color(text):
    if re.fullmatch(r"#[0-9a-fA-F]{3}(?:[0-9a-fA-F]{3})?", text) or re.fullmatch(r"[0-9;]+", text):
        return True
    return all(part in COLOR_NAMES for part in text.split("_"))


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        root = check_compact(f.read())
    if not isinstance(root, dict):
        refuse("the root is no object")
    for k in root:
        if k not in ("modules", "logo", "display", "general"):
            refuse("root key %s" % k)
    check_blocked(root)
    modules = root.get("modules", [])
    for m in modules:
        t = m if isinstance(m, str) else m.get("type", "")
        if t.lower() in ("command", "publicip", "weather"):
            refuse("module %s" % t)
    logo = root.get("logo")
    if logo is not None and logo != "none":
        if not isinstance(logo, dict) or logo.get("type") not in ("builtin", "data", "data-raw"):
            refuse("logo %r" % (logo,))
    for k in root.get("general", {}):
        if k not in GENERAL_KEYS:
            refuse("general key %s" % k)

    display = root.get("display", {})
    if isinstance(display, dict):
        for k in display:
            if k not in DISPLAY_KEYS:
                sys.stderr.write("JsonConfig Error (display.%s): Unknown display property\n" % k)
                sys.exit(221)
    colors = []
    if isinstance(display, dict) and isinstance(display.get("color"), str):
        colors.append(display["color"])
    if isinstance(display, dict) and isinstance(display.get("color"), dict):
        colors += [v for v in display["color"].values() if isinstance(v, str)]
    if isinstance(logo, dict) and isinstance(logo.get("color"), dict):
        colors += [v for v in logo["color"].values() if isinstance(v, str)]
    for m in modules:
        if isinstance(m, dict):
            colors += [m[k] for k in ("keyColor", "outputColor") if isinstance(m.get(k), str)]
    for c in colors:
        if not valid_color(c):
            sys.stderr.write("Error: invalid color code found: %s\n" % c)
            sys.exit(223)
    known = known_modules()
    for m in modules:
        t = m if isinstance(m, str) else m.get("type", "")
        if t.lower() not in known:
            print("%s: Unknown module type" % t)
            continue
        if isinstance(m, dict) and t.lower() in MODULE_MEMBERS:
            name, extra = MODULE_MEMBERS[t.lower()]
            for k in m:
                if k not in COMMON_MEMBERS and k not in extra:
                    print("%s: Unknown JSON key %s" % (name, k))


main()
