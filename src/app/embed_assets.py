#!/usr/bin/python3
"""Embeds a built page folder into the program.

Every file is Brotli-compressed into a blob that the generated C++ source pulls in with
.incbin; the source holds the sorted table, the SHA-256 CSP sources of every HTML file's
inline scripts, and the 32x32 RGBA window icon decoded from the package's 32x32 icon.
"""
import argparse
import base64
import hashlib
import os
import re
import struct
import sys
import zlib

import brotli

INLINE_SCRIPT = re.compile(rb"<script\b([^>]*)>(.*?)</script\s*>", re.IGNORECASE | re.DOTALL)
SRC_ATTRIBUTE = re.compile(rb"\bsrc\s*=", re.IGNORECASE)


def inline_script_hashes(html: bytes) -> list[str]:
    hashes = []
    for match in INLINE_SCRIPT.finditer(html):
        if SRC_ATTRIBUTE.search(match.group(1)):
            continue
        digest = base64.b64encode(hashlib.sha256(match.group(2)).digest()).decode()
        hashes.append(f"'sha256-{digest}'")
    return hashes


def png_rgba(path: str) -> tuple[int, int, bytes]:
    """Width, height and RGBA rows of an 8-bit RGBA, non-interlaced PNG (what the icons are)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"embed_assets: {path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None or header[2:] != (8, 6, 0, 0, 0):
        raise SystemExit(f"embed_assets: {path} is not an 8-bit RGBA, non-interlaced PNG")
    width, height = header[0], header[1]
    raw, stride = zlib.decompress(idat), width * 4
    rows, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up, corner = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows += line
        previous = line
    return width, height, bytes(rows)


def c_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--dist", required=True)
    parser.add_argument("--out", required=True, help="generated C++ source")
    parser.add_argument("--blobs", required=True, help="folder for the compressed files")
    parser.add_argument("--prefix", required=True, help="symbol prefix, unique per table")
    parser.add_argument("--namespace", required=True)
    parser.add_argument("--function", required=True)
    parser.add_argument("--icon-function", default="")
    parser.add_argument("--icon", default="", help="the 32x32 RGBA PNG the window icon is made from")
    parser.add_argument("--quality", type=int, default=11)
    args = parser.parse_args()

    files = []
    for root, dirs, names in os.walk(args.dist):
        dirs.sort()
        for name in names:
            full = os.path.join(root, name)
            key = "/" + os.path.relpath(full, args.dist).replace(os.sep, "/")
            files.append((key.encode(), full))
    files.sort()

    os.makedirs(args.blobs, exist_ok=True)
    digest = hashlib.sha256()
    entries, html_hashes, asm = [], [], []
    for index, (key, full) in enumerate(files):
        with open(full, "rb") as f:
            data = f.read()
        packed = brotli.compress(data, quality=args.quality)
        blob = os.path.abspath(os.path.join(args.blobs, f"{index}.br"))
        with open(blob, "wb") as f:
            f.write(packed)
        digest.update(key + b"\0" + packed)
        symbol = f"{args.prefix}_{index}"
        asm.append((symbol, blob))
        entries.append((key.decode(), symbol, len(packed)))
        if key.lower().endswith((b".html", b".htm")):
            html_hashes.append((key.decode(), inline_script_hashes(data)))

    icon_blob = None
    if args.icon_function:
        icon_blob = os.path.abspath(os.path.join(args.blobs, "icon.rgba"))
        width, height, icon = png_rgba(args.icon)
        if (width, height) != (32, 32):
            raise SystemExit(f"embed_assets: the window icon {args.icon} is {width}x{height}, not 32x32")
        with open(icon_blob, "wb") as f:
            f.write(icon)
        digest.update(icon)
        asm.append((f"{args.prefix}_icon", icon_blob))

    out = []
    out.append("// Generated by src/app/embed_assets.py; do not edit.")
    out.append(f"// content digest {digest.hexdigest()}")
    out.append('#include "platform/webview/assets.hpp"')
    out.append("#include <cstdint>")
    out.append("#include <span>")
    out.append("#include <string_view>")
    out.append("")
    out.append("__asm__(")
    out.append('    ".pushsection .rodata.' + args.prefix + ',\\"a\\",@progbits\\n"')
    for symbol, blob in asm:
        out.append(f'    ".balign 16\\n.globl {symbol}\\n.hidden {symbol}\\n{symbol}:\\n"')
        if '"' in blob or "\\" in blob:
            raise SystemExit(f"embed_assets: unusable path for .incbin: {blob}")
        out.append('    ".incbin \\"' + blob + '\\"\\n"')
    out.append('    ".byte 0\\n.popsection\\n");')
    out.append("")
    for symbol, _ in asm:
        out.append(f'extern "C" const unsigned char {symbol}[];')
    out.append("")
    out.append(f"namespace {args.namespace} {{")
    out.append("namespace {")
    out.append("namespace wv = zarnwick::platform::webview;")
    out.append(f"constexpr wv::AssetEntry kEntries[] = {{")
    if not entries:
        out.append('    {"", nullptr, 0},')
    for key, symbol, size in entries:
        out.append(f"    {{{c_string(key)}, {symbol}, {size}}},")
    out.append("};")
    for i, (key, hashes) in enumerate(html_hashes):
        items = ", ".join(c_string(h) for h in hashes) or c_string("")
        out.append(f"constexpr std::string_view kHashes{i}[] = {{{items}}};")
    out.append("constexpr wv::HtmlScriptHashes kHtml[] = {")
    if not html_hashes:
        out.append('    {"", {}},')
    for i, (key, hashes) in enumerate(html_hashes):
        span = f"std::span<const std::string_view>(kHashes{i}, {len(hashes)})"
        out.append(f"    {{{c_string(key)}, {span}}},")
    out.append("};")
    out.append("}  // namespace")
    out.append("")
    out.append(f"const wv::AssetTable& {args.function}() {{")
    out.append(f"  static const wv::AssetTable table{{std::span<const wv::AssetEntry>(kEntries, {len(entries)}), {{}},")
    out.append(f"                                    std::span<const wv::HtmlScriptHashes>(kHtml, {len(html_hashes)})}};")
    out.append("  return table;")
    out.append("}")
    if args.icon_function:
        out.append("")
        out.append(f"std::span<const std::uint8_t> {args.icon_function}() {{")
        out.append(f"  return {{reinterpret_cast<const std::uint8_t*>({args.prefix}_icon), 32 * 32 * 4}};")
        out.append("}")
    out.append(f"}}  // namespace {args.namespace}")
    text = "\n".join(out) + "\n"

    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
