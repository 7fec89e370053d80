#!/usr/bin/env python3
"""Recomputes a stored snapshot's manifest hash from its JSON alone and prints it."""
import hashlib
import json
import re
import struct
import sys
import uuid


def framed(domain, parts):
    h = hashlib.sha256()
    for chunk in [domain] + parts:
        h.update(struct.pack(">Q", len(chunk)))
        h.update(chunk)
    return h.hexdigest()


def hashed_time(text):
    # The stored text ends in "Z" (or "+00:00"); the hash takes the same instant with "+00:00".
    m = re.fullmatch(r"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)(?:\.(\d+))?(?:Z|\+00:00)", text)
    whole, fraction = m.group(1), (m.group(2) or "").rstrip("0")
    for width in (3, 6, 9):
        if len(fraction) <= width:
            fraction = fraction.ljust(width, "0") if fraction else ""
            break
    return whole + ("." + fraction if fraction else "") + "+00:00"


def state_fingerprint(state):
    kind = state["kind"]
    if kind == "missing":
        parts = [b"missing"]
    elif kind == "symlink":
        parts = [b"symlink", bytes.fromhex(state["target_hex"])]
    else:
        parts = [b"regular", struct.pack(">I", state["mode"]), bytes.fromhex(state["content_hex"])]
    return framed(b"zarnwick-file-state-v1", parts)


def main():
    with open(sys.argv[1], "rb") as f:
        doc = json.loads(f.read())
    label = doc["label"]
    tid = doc["transaction_id"]
    parts = [
        struct.pack(">I", doc["header"]["schema_version"]),
        b"snapshot",
        uuid.UUID(doc["id"]).bytes,
        hashed_time(doc["created_at"]).encode(),
        b"none" if label is None else b"some:" + label.encode(),
        b"" if tid is None else uuid.UUID(tid).bytes,
        struct.pack(">Q", len(doc["files"])),
    ]
    for entry in doc["files"]:
        fp = state_fingerprint(entry["state"])
        parts.append(framed(b"zarnwick-saved-path-v1", [entry["path"].encode(), fp.encode()]).encode())
    print(framed(b"zarnwick-snapshot-v1", parts))


if __name__ == "__main__":
    main()
