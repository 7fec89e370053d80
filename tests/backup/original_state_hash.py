#!/usr/bin/env python3
"""Checks a stored original.json from its JSON alone: every saved state's hash against its
bytes, then the manifest hash recomputed from the length-framed SHA-256 rule. Prints the
recomputed manifest hash; exits 1 when the document does not validate."""
import hashlib
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "persistence"))
from manifest_hash import framed, hashed_time, state_fingerprint  # noqa: E402


def consistent(state):
    if state["kind"] == "missing":
        return True
    data = bytes.fromhex(state["target_hex"] if state["kind"] == "symlink" else state["content_hex"])
    return hashlib.sha256(data).hexdigest() == state["hash"]


def main():
    with open(sys.argv[1], "rb") as f:
        doc = json.loads(f.read())
    valid = doc["header"] == {"schema_version": 1, "kind": "original_state"}
    parts = [
        struct.pack(">I", doc["header"]["schema_version"]),
        b"original_state",
        hashed_time(doc["captured_at"]).encode(),
        struct.pack(">Q", len(doc["files"])),
    ]
    for entry in doc["files"]:
        valid = valid and consistent(entry["state"])
        fp = state_fingerprint(entry["state"])
        parts.append(framed(b"zarnwick-saved-path-v1", [entry["path"].encode(), fp.encode()]).encode())
    manifest = framed(b"zarnwick-original-state-v1", parts)
    print(manifest)
    sys.exit(0 if valid and manifest == doc["manifest_hash"] else 1)


main()
