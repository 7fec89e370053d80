"""Writes the hostile-archive battery of the archive guard tests into a folder.

Usage: hostile_archives.py OUT_DIR [big|closed]
Every case becomes <case>.tar, <case>.tar.gz, <case>.tar.xz and <case>.zip where the format can
hold it. "big" writes the archives that declare about 100 MiB (zeros, so they stay small packed),
"closed" those whose folders deny their owner access (a folder's extra is its mode).
"""
import io
import os
import sys
import tarfile
import zipfile

TAR_MODES = {".tar": "w", ".tar.gz": "w:gz", ".tar.xz": "w:xz"}

# name, kind, extra: kind is file (extra: size, default 2 bytes), dir, symlink, hardlink, chardev.
CASES = {
    "dotdot": [("../x", "file")],
    "absolute": [("/etc/x", "file")],
    "backslash": [("\\x", "file")],
    "backslash_dotdot": [("a\\..\\b", "file")],
    "slash_dotdot": [("a/../b", "file")],
    "two_dots_in_names": [("a/", "dir"), ("a/..b", "file"), ("..a", "file")],
    "tab": [("a\tb", "file")],
    "next_line": [("a\u0085b", "file")],
    "line_feed": [("a\nb", "file")],
    "carriage_return": [("hidden.sh\r", "file")],
    # The name's second line reads like a verbose listing line of its own.
    "forged_line": [("setup.sh\n-rw-r--r-- root/root 0 1970-01-01 00:00 README.sh", "file")],
    "caret_name": [("a^Jb", "file")],
    "symlink": [("l", "symlink", "/etc/passwd")],
    "hardlink": [("a", "file"), ("h", "hardlink", "a")],
    "chardev": [("d", "chardev")],
    "entries_2000": [(f"f{i:04d}", "file", 1) for i in range(2000)],
    "entries_2001": [(f"f{i:04d}", "file", 1) for i in range(2001)],
    "not_utf8": [("a\udcffb", "file")],
}
BIG_CASES = {
    "declared_limit": [("big", "file", 104_857_600)],
    "declared_over": [("big", "file", 104_857_599), ("one", "file", 2)],
}
CLOSED_CASES = {
    "readonly_folders": [("pkg/", "dir"), ("pkg/kitty.conf", "file"), ("pkg/ro/", "dir", 0o555),
                         ("pkg/ro/deep/", "dir", 0o555), ("pkg/ro/deep/a", "file")],
    "closed_folder": [("pkg/", "dir"), ("pkg/kitty.conf", "file"), ("pkg/shut/", "dir", 0o000),
                      ("pkg/shut/a", "file")],
}
TAR_ONLY = {"hardlink", "chardev"}
# Plain tar would hold the 100 MiB as they are.
PACKED_ONLY = set(BIG_CASES)


class Zeros(io.RawIOBase):
    def __init__(self, size):
        self.left = size

    def readable(self):
        return True

    def readinto(self, buffer):
        n = min(len(buffer), self.left)
        buffer[:n] = bytes(n)
        self.left -= n
        return n


def write_tar(path, mode, members):
    with tarfile.open(path, mode, format=tarfile.GNU_FORMAT, encoding="utf-8", errors="surrogateescape") as out:
        for name, kind, *extra in members:
            info = tarfile.TarInfo(name)
            info.mtime = 0
            if kind == "file":
                info.size = extra[0] if extra else 2
                out.addfile(info, io.BufferedReader(Zeros(info.size)) if extra else io.BytesIO(b"hi"))
                continue
            info.type = {"dir": tarfile.DIRTYPE, "symlink": tarfile.SYMTYPE, "hardlink": tarfile.LNKTYPE,
                         "chardev": tarfile.CHRTYPE}[kind]
            if kind == "dir":
                info.mode = extra[0] if extra else 0o755
            elif extra:
                info.linkname = extra[0]
            out.addfile(info)


def write_zip(path, members):
    raw_names = []
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for name, kind, *extra in members:
            if "\udcff" in name:
                # zipfile writes only encodable names: a marker of the same length now, the raw
                # bytes after.
                raw_names.append(name.encode("utf-8", "surrogateescape"))
                name = name.replace("\udcff", "Q")
            info = zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0))
            info.create_system = 3
            if kind == "dir":
                info.external_attr = ((0o40000 | (extra[0] if extra else 0o755)) << 16) | 0x10
                out.writestr(info, b"")
            elif kind == "symlink":
                info.external_attr = 0o120777 << 16
                out.writestr(info, extra[0])
            elif extra:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with out.open(info, "w") as body:
                    left = extra[0]
                    while left:
                        n = min(left, 1 << 20)
                        body.write(bytes(n))
                        left -= n
            else:
                info.external_attr = 0o100644 << 16
                out.writestr(info, b"hi")
    if not raw_names:
        return
    data = bytearray(open(path, "rb").read())
    for raw in raw_names:
        data = data.replace(raw.replace(b"\xff", b"Q"), raw)
    # The UTF-8 flag makes unzip hand the name's bytes over as they are.
    for signature, flag_at in ((b"PK\x03\x04", 7), (b"PK\x01\x02", 9)):
        at = data.find(signature)
        while at >= 0:
            data[at + flag_at] |= 0x08
            at = data.find(signature, at + 4)
    open(path, "wb").write(bytes(data))


def main():
    out_dir = sys.argv[1]
    chosen = sys.argv[2] if len(sys.argv) > 2 else ""
    cases = dict(BIG_CASES if chosen == "big" else CLOSED_CASES if chosen == "closed" else CASES)
    for case, members in cases.items():
        for ext, mode in TAR_MODES.items():
            if ext == ".tar" and case in PACKED_ONLY:
                continue
            write_tar(os.path.join(out_dir, case + ext), mode, members)
        if case not in TAR_ONLY:
            write_zip(os.path.join(out_dir, case + ".zip"), members)


if __name__ == "__main__":
    main()
