#!/usr/bin/env python3
"""The reading the backup dialog's overview does, in Python: json.load of the active and the
archived original states, SHA-256 over every helper file. Prints the mean seconds of one round.
Arguments: the data folder, the file listing the helper paths, the number of rounds."""
import glob
import hashlib
import json
import os
import sys
import time


def one_round(data, helpers):
    documents = [os.path.join(data, "ist-state", "original.json")]
    documents += sorted(glob.glob(os.path.join(data, "ist-archiv", "*", "original.json")))
    for path in documents:
        with open(path, "rb") as f:
            json.load(f)
    for path in helpers:
        with open(path, "rb") as f:
            hashlib.sha256(f.read()).hexdigest()
    return len(documents)


def main():
    data, listing, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(listing) as f:
        helpers = [line.rstrip("\n") for line in f if line.strip()]
    if one_round(data, helpers) != 6:
        sys.exit("expected six state documents")
    start = time.perf_counter()
    for _ in range(rounds):
        one_round(data, helpers)
    print((time.perf_counter() - start) / rounds)


main()
