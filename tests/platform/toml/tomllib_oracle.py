"""Second opinion for the TOML parser tests: reads every file named on the command line (or
listed in an "@file") with
Python's tomllib and prints one JSON line per file: {"ok": false} or {"ok": true, "value": ...}.

Values are tagged the way the C++ test dumps its own tree: strings and booleans as JSON,
integers {"int": "12"}, floats {"float": "%.17g"} ("nan", "inf", "-inf"), dates and times
{"odt"|"ldt"|"ld"|"lt": isoformat}, arrays and tables as JSON arrays and objects.
Integers outside 64 bits count as a refusal (tomllib accepts any size, TOML 1.0 does not).
A leading byte-order mark is skipped, as the C++ parser does.
"""
import datetime
import json
import math
import sys
import tomllib

INT64_MIN, INT64_MAX = -(2**63), 2**63 - 1


class Refused(Exception):
    pass


def fmt_float(x):
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    return format(x, ".17g")


def tag(v):
    if isinstance(v, bool):
        return v
    if isinstance(v, int):
        if not INT64_MIN <= v <= INT64_MAX:
            raise Refused()
        return {"int": str(v)}
    if isinstance(v, float):
        return {"float": fmt_float(v)}
    if isinstance(v, str):
        return v
    if isinstance(v, datetime.datetime):
        return {"odt" if v.tzinfo is not None else "ldt": v.isoformat()}
    if isinstance(v, datetime.date):
        return {"ld": v.isoformat()}
    if isinstance(v, datetime.time):
        return {"lt": v.isoformat()}
    if isinstance(v, list):
        return [tag(x) for x in v]
    if isinstance(v, dict):
        return {k: tag(x) for k, x in v.items()}
    raise TypeError(type(v))


def paths(args):
    # "@list" names a file holding one path a line (command lines have a length limit).
    for a in args:
        if a.startswith("@"):
            with open(a[1:], encoding="utf-8") as f:
                yield from (line.rstrip("\n") for line in f if line.strip())
        else:
            yield a


def main():
    for path in paths(sys.argv[1:]):
        with open(path, "rb") as f:
            data = f.read()
        try:
            text = data.decode("utf-8")
            if text.startswith("\ufeff"):
                text = text[1:]
            value = tag(tomllib.loads(text))
            out = {"ok": True, "value": value}
        except (UnicodeDecodeError, tomllib.TOMLDecodeError, Refused, RecursionError):
            out = {"ok": False}
        print(json.dumps(out))


if __name__ == "__main__":
    main()
