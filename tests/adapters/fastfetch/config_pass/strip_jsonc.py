#!/usr/bin/env python3
# Reads a JSONC file with Python's json module after taking out comments and trailing commas,
# and prints the value as compact JSON with its keys in file order.
import json
import sys


def strip(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            i = text.index("*/", i + 2) + 2
        elif c == ",":
            j = i + 1
            while j < n and (text[j].isspace() or text.startswith("//", j) or text.startswith("/*", j)):
                if text.startswith("//", j):
                    while j < n and text[j] != "\n":
                        j += 1
                elif text.startswith("/*", j):
                    j = text.index("*/", j + 2) + 2
                else:
                    j += 1
            if j < n and text[j] in "]}":
                i += 1
            else:
                out.append(c)
                i += 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


with open(sys.argv[1], encoding="utf-8") as f:
    print(json.dumps(json.loads(strip(f.read())), ensure_ascii=False, separators=(",", ":")))
