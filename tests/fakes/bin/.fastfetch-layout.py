# The fastfetch stand-in's terminal layout: reads the configuration (JSONC: comments and
# trailing commas allowed) and prints logo and info column as fastfetch does with "--pipe false".
import json
import os
import re
import sys

ESC = "\x1b"

# Built-in logos of the stand-in. "$N" selects colour N of the logo.
LOGOS = {
    "fakeos": [
        "$1       .-\"\"\"\"\"\"-.          ",
        "$1     .'          '.",
        "$1    /   $2O      O$1   \\",
        "$1   :                :",
        "$1   |                |",
        "$1   :    $2.------.$1    :",
        "$1    \\    $2'----'$1    /",
        "$1     '.          .'",
        "$1       '-......-'",
        "$1  ~ zarnwick test os ~",
    ],
    # Box-drawing characters inside the logo, as some distributions' logos have them.
    "junction": [
        "$1  ┌──────┬──────┐",
        "$1  │ $2####$1 │ $2####$1 │",
        "$1  ├──────┼──────┤",
        "$1  │ $2####$1 │ $2####$1 │",
        "$1  └──────┴──────┘",
    ],
    "small": ["$1 /\\ ", "$1/  \\"],
}
DEFAULT_COLORS = {"fakeos": ["31", "37"], "junction": ["34", "36"], "small": ["32"]}

NAMES = {
    "black": "30", "red": "31", "green": "32", "yellow": "33", "blue": "34", "magenta": "35", "cyan": "36",
    "white": "37", "default": "39", "bright_black": "90", "bright_red": "91", "bright_green": "92",
    "bright_yellow": "93", "bright_blue": "94", "bright_magenta": "95", "bright_cyan": "96",
    "bright_white": "97", "bold": "1", "dim": "2", "italic": "3", "underline": "4",
}

VALUES = {
    "title": ("", "tester@zarnwick-test"),
    "os": ("OS", "Debian GNU/Linux 12 (bookworm) x86_64"),
    "host": ("Host", "Standard PC (Q35 + ICH9, 2009)"),
    "kernel": ("Kernel", "Linux 6.1.0-18-amd64"),
    "uptime": ("Uptime", "3 hours, 12 mins"),
    "packages": ("Packages", "1834 (dpkg)"),
    "terminal": ("Terminal", "kitty 0.26.5"),
    "cpu": ("CPU", "AMD Ryzen 7 5800X (16) @ 3.80 GHz"),
    "gpu": ("GPU", "AMD Radeon RX 6700 XT"),
    "memory": ("Memory", "5.12 GiB / 31.26 GiB (16%)"),
    "disk": ("Disk (/)", "48.20 GiB / 915.82 GiB (5%) - ext4"),
    "locale": ("Locale", "de_DE.UTF-8"),
    "de": ("DE", "GNOME 43.9"),
    "wm": ("WM", "Mutter (Wayland)"),
}


def strip_jsonc(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
        else:
            out.append(c)
            i += 1
    return re.sub(r",(\s*[}\]])", r"\1", "".join(out))


def sgr(spec):
    spec = spec.strip()
    if spec.startswith("#") and len(spec) == 7:
        r, g, b = (int(spec[k:k + 2], 16) for k in (1, 3, 5))
        return f"{ESC}[38;2;{r};{g};{b}m"
    parts = [NAMES.get(p, p) for p in spec.split("_") if p] if spec not in NAMES else [NAMES[spec]]
    return f"{ESC}[{';'.join(parts)}m"


def expand_format(fmt):
    # {#}: reset; {#spec}: colour; other placeholders stay as written.
    def repl(m):
        spec = m.group(1)
        return f"{ESC}[m" if spec == "" else sgr(spec)
    return re.sub(r"\{#([^}]*)\}", repl, fmt)


def render_logo(lines, colors):
    out = []
    for line in lines:
        def color(m):
            k = int(m.group(1)) - 1
            return sgr(colors[k]) if k < len(colors) else ""
        out.append(re.sub(r"\$([1-9])", color, line) + f"{ESC}[m")
    return out


def plain_width(line):
    return len(re.sub(r"\$[1-9]", "", line))


# The stand-in's versions of fastfetch's built-in distribution logos (our own drawings).
BUILTIN = {
    "arch": ("36", ["      /\\", "     /  \\", "    /    \\", "   /  /\\  \\", "  /  /  \\  \\",
                    " /  /    \\  \\", "/__/      \\__\\", "   arch test", "", "  (ten lines)"]),
    "arch_small": ("36", ["  /\\", " /  \\", "/_/\\_\\"]),
    "debian": ("31", ["   _____", "  /  __ \\", " |  /  \\|", "", " |  \\___-", "  -_", "    --_",
                      "  debian test"]),
    "debian_small": ("31", ["  _ _", " (_@_)"]),
}


def fixture_logo(name):
    # FAKE_FASTFETCH_LOGOS: a folder of built-in logos, one file a logo named after it (any case).
    folder = os.environ.get("FAKE_FASTFETCH_LOGOS", "")
    if not folder or not os.path.isdir(folder):
        return None
    for entry in sorted(os.listdir(folder)):
        if entry.lower() == name.lower():
            with open(os.path.join(folder, entry), encoding="utf-8") as f:
                return f.read().split("\n")
    return None


def builtin_logo(name):
    fixture = fixture_logo(name)
    color, lines = ("35", fixture) if fixture is not None else BUILTIN.get(name.lower(), (None, None))
    if lines is None:
        color, lines = ("33", [f"  {name}", "  ####", "  ####", "  ####"]) if name.lower() in (
            "fedora", "opensuse", "suse", "ubuntu", "ubuntu_small", "linuxmint", "linux mint", "fakeos") else BUILTIN["debian"]
    rows = [f"{ESC}[1m{ESC}[{color}m{line}{ESC}[m" for line in lines]
    sys.stdout.buffer.write((f"{ESC}[m" + "\n".join(rows)).encode("utf-8"))


def main(argv):
    if argv[:1] == ["--builtin-logo"]:
        builtin_logo(argv[1])
        return
    config = {}
    opts = {}
    i = 0
    while i < len(argv):
        a = argv[i]
        v = argv[i + 1] if i + 1 < len(argv) else ""
        if a in ("--config", "-c"):
            if v != "none":
                with open(v, encoding="utf-8") as f:
                    config = json.loads(strip_jsonc(f.read()) or "{}")
            i += 2
        elif a in ("-l", "--logo") or a.startswith("--logo-") or a == "--pipe":
            opts[a] = v
            i += 2
        else:
            i += 1

    logo = config.get("logo", {})
    if isinstance(logo, str):
        logo = {"source": logo}
    display = config.get("display", {})
    source = opts.get("--logo", opts.get("-l", logo.get("source", "fakeos")))
    kind = opts.get("--logo-type", logo.get("type", "auto"))
    position = opts.get("--logo-position", logo.get("position", "left"))
    padding = dict(logo.get("padding", {}))
    if "--logo-padding-top" in opts:
        padding["top"] = int(opts["--logo-padding-top"])
    pad_left, pad_right, pad_top = padding.get("left", 0), padding.get("right", 4), padding.get("top", 0)

    if source == "none" or kind == "none":
        raw, colors = [], []
    elif kind in ("data", "data-raw"):
        raw = source.split("\n")
        colors = []
    elif kind in ("auto", "builtin") and fixture_logo(source) is not None:
        raw, colors = fixture_logo(source), []
    else:
        raw = LOGOS.get(source, LOGOS["fakeos"])
        colors = list(DEFAULT_COLORS.get(source, DEFAULT_COLORS["fakeos"]))
    for k, v in logo.get("color", {}).items():
        idx = int(k) - 1
        while len(colors) <= idx:
            colors.append("39")
        colors[idx] = v
    logo_lines = render_logo(raw, colors)
    logo_width = max((plain_width(l) for l in raw), default=0)

    info = []
    sep = display.get("separator", ": ")
    key_color = display.get("color", {}).get("keys") if isinstance(display.get("color"), dict) else None
    for m in config.get("modules", ["title", "separator", "os", "host", "kernel", "shell", "terminal", "cpu", "memory"]):
        if isinstance(m, str):
            m = {"type": m}
        t = m.get("type", "").lower()
        if t == "break":
            info.append("")
        elif t == "custom":
            info.append(expand_format(m.get("format", "")) + f"{ESC}[m")
        elif t == "separator":
            info.append("-" * len(VALUES["title"][1]))
        elif t == "title":
            info.append(VALUES["title"][1])
        elif t == "colors":
            # Two rows of colour blocks, as fastfetch prints them.
            info.append("".join(f"{ESC}[3{k}m███" for k in range(8)) + f"{ESC}[m")
            info.append("".join(f"{ESC}[9{k}m███" for k in range(8)) + f"{ESC}[m")
        else:
            if t == "shell":
                key, value = "Shell", os.environ.get("FAKE_FASTFETCH_PARENT", "sh")
            else:
                key, value = VALUES.get(t, (t.capitalize(), "unknown"))
            key = m.get("key", key)
            kc = m.get("keyColor", key_color)
            shown = (sgr(kc) + key + f"{ESC}[0m") if kc else key
            info.append(shown + sep + value)

    rows = []
    if position == "top":
        rows += [" " * pad_left + l for l in logo_lines]
        rows += [""] * pad_top
        rows += info
    else:
        block = [""] * pad_top + logo_lines
        for n in range(max(len(block), len(info))):
            left = block[n] if n < len(block) else ""
            width = plain_width(raw[n - pad_top]) if pad_top <= n < pad_top + len(raw) else 0
            text = info[n] if n < len(info) else ""
            if text:
                rows.append(" " * pad_left + left + " " * (logo_width - width + pad_right) + text)
            else:
                rows.append(" " * pad_left + left)

    start, end = f"{ESC}[m", f"{ESC}[m"
    if display.get("disableLinewrap"):
        start, end = start + f"{ESC}[?7l", end + f"{ESC}[?7h"
    text = start + "\n".join(rows) + "\n" + end
    if opts.get("--pipe") == "true" or ("--pipe" not in opts and display.get("pipe") is True):
        text = re.sub("\x1b\\[[0-9;?]*[@-~]", "", text)
    sys.stdout.buffer.write(text.encode("utf-8"))


main(sys.argv[1:])
