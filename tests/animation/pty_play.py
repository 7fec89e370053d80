#!/usr/bin/env python3
"""Runs the animation player on a fresh pseudo-terminal and reports what it did, as JSON.

pty_play.py SHELL SCRIPT ROWS COLS [--redirect FILE] [--at SECONDS:key:HEX | --at SECONDS:signal:NAME]...

The terminal's settings are read with "stty -g" before the start and after the end; the
output is everything the player wrote to the terminal, hex-encoded.
"""
import fcntl
import json
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time


def stty_g(fd):
    return subprocess.run(["stty", "-g"], stdin=fd, capture_output=True, text=True).stdout.strip()


def main(argv):
    shell, script, rows, cols = argv[0], argv[1], int(argv[2]), int(argv[3])
    redirect = None
    events = []
    rest = argv[4:]
    i = 0
    while i < len(rest):
        if rest[i] == "--redirect":
            redirect = rest[i + 1]
        elif rest[i] == "--at":
            when, kind, value = rest[i + 1].split(":", 2)
            events.append((float(when), kind, value))
        i += 2
    events.sort()

    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    before = stty_g(slave)
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        os.dup2(slave, 0)
        if redirect:
            out = os.open(redirect, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            os.dup2(out, 1)
        else:
            os.dup2(slave, 1)
        os.dup2(slave, 2)
        os.close(master)
        os.close(slave)
        os.execvp(shell, [shell, script])
    output = bytearray()
    status = None
    while status is None:
        now = time.monotonic() - start
        while events and events[0][0] <= now:
            _, kind, value = events.pop(0)
            if kind == "key":
                os.write(master, bytes.fromhex(value))
            else:
                os.kill(pid, getattr(signal, value))
        ready, _, _ = select.select([master], [], [], 0.01)
        if ready:
            output += os.read(master, 65536)
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = os.waitstatus_to_exitcode(code)
        if time.monotonic() - start > 30:
            os.kill(pid, signal.SIGKILL)
    while select.select([master], [], [], 0.05)[0]:
        chunk = os.read(master, 65536)
        if not chunk:
            break
        output += chunk
    after = stty_g(slave)
    print(json.dumps({"status": status, "output": output.hex(), "before": before, "after": after,
                      "seconds": time.monotonic() - start}))


if __name__ == "__main__":
    main(sys.argv[1:])
