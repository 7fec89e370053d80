#!/usr/bin/env bash
# The fetch wrapper's own cost at a terminal start: medians of alternating runs against the
# fastfetch stand-in replaying 40 lines with three boxes in the generator's row format, in a
# throw-away home, at 120 columns unless told otherwise. The layout is "ascii" or "emoji" (CJK
# titles, emoji labels: every width goes through the grapheme measure). The stand-in can be made
# to take as long as a real fastfetch (a delay in seconds); at a narrow width (50 columns: the
# boxes stand at column 31) the wrapper also makes the logo-on-top run, so its extra time there
# shows whether that run waits for the first. zarnwick itself is measured only when it is built.
#   zarnwick-fetch                  minus the stand-in alone (goal: under 15 ms)
#   zarnwick --fetch-wrap           minus an empty program linked with zarnwick's libraries,
#                                   minus the stand-in alone (goal: under 15 ms)
# Usage: bench/fetch_wrapper/measure.sh [build folder, default build/bench] [runs, default 50]
#        [layout: ascii, emoji or scripts, default emoji] [columns, default 120]
#        [stand-in delay in seconds, default none]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build/bench}"
runs="${2:-50}"
layout="${3:-emoji}"
columns="${4:-120}"
delay="${5:-}"
if [ ! -x "$build/src/zarnwick-fetch" ]; then
  echo "measure.sh: $build/src/zarnwick-fetch is missing; run 'make bench' first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"
export PATH="$root/tests/fakes/bin:$PATH" FAKE_FASTFETCH_REPLAY="$work/replay.txt" COLUMNS="$columns"
unset FAKE_LOG
if [ -n "$delay" ]; then export FAKE_FASTFETCH_DELAY="$delay"; else unset FAKE_FASTFETCH_DELAY; fi
# The configuration the replay stands for: the generator's rows, so the wrapper knows boxes of
# ours may come (the stand-in prints the replay whatever it holds).
export ZARNWICK_FASTFETCH_CONFIG="$work/fastfetch.jsonc"
printf '%s\n' '{"modules": [{"type": "custom", "format": "{#39;49}{#36}╭─ Hardware ─╮{#}"}]}' >"$ZARNWICK_FASTFETCH_CONFIG"

# 40 lines: a 27-column logo left, three rounded boxes in the info column, each line of them 54
# columns wide as the generator writes them, with the mark ("{#39;49}", printed ESC[39;49m)
# that starts each of its rows. The layout "scripts" fills keys with the texts whose columns
# differ between terminals (spacing marks, tabs, VS16, keycaps, skin tones, joined emoji).
/usr/bin/python3 - "$FAKE_FASTFETCH_REPLAY" "$layout" <<'PY'
import sys, unicodedata
def width(text):  # enough for this fixture: wide letters and emoji 2, a joined emoji one of them
    total, joined = 0, False
    for c in text:
        if c == "\u200d":
            joined = True
            continue
        total += 0 if joined else 2 if unicodedata.east_asian_width(c) in "WF" else 1
        joined = False
    return total
logo = ["\x1b[31m" + ("  zarnwick logo line %02d" % i).ljust(27) + "\x1b[m" for i in range(40)]
info = []
if sys.argv[2] == "scripts":
    titles = ("हिन्दी தமிழ்", "น้ำ বাংলা", "👍🏽 1️⃣ 👨‍👩‍👧")
    keys = ["हिन्दी", "தமிழ்", "น้ำ", "বাংলা", "❤️ a\tb", "1️⃣ #️⃣", "👍🏽", "🏳️‍🌈", "👨‍👩‍👧"]
elif sys.argv[2] == "emoji":
    titles = ("系统 ⚡", "软件 ✅", "👨‍💻 Sitzung")
    keys = ["⚡ CPU", "🖥 Host", "⭐ 系统", "☕ Pause", "⌚ Zeit", "🟢 Status", "🀄 Spiel", "🇩🇪 Sprache", "👨‍💻 Terminal"]
else:
    titles = ("Hardware", "Software", "Session")
    keys = ["Key %d" % k for k in range(9)]
for title in titles:
    part = "─ %s " % title
    info.append("\x1b[39;49m\x1b[36m╭%s%s╮\x1b[m" % (part, "─" * (52 - width(part))))
    for k in range(9):
        info.append("\x1b[34m%s\x1b[0m: some value of line %d" % (keys[k], k))
    info.append("\x1b[39;49m\x1b[36m╰%s╯\x1b[m" % ("─" * 52))
rows = [logo[i] + "    " + (info[i] if i < len(info) else "") for i in range(40)]
open(sys.argv[1], "w", encoding="utf-8").write("\x1b[m" + "\n".join(rows) + "\n\x1b[m")
PY

# An empty program with zarnwick's libraries: the floor of any start of zarnwick.
program="$build/src/zarnwick"
[ -x "$program" ] || program=
libs=$( [ -z "$program" ] || readelf -d "$build/src/zarnwick" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | sed 's/^/-l:/' | tr '\n' ' ')
[ -z "$program" ] || echo 'int main() { return 0; }' | g++ -x c++ - -o "$work/empty-with-libs" -Wl,--no-as-needed $libs

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 - "$runs" "$build/src/zarnwick-fetch" "$program" "$work/empty-with-libs" "$layout" "$columns" "$delay" <<'PY'
import statistics, subprocess, sys, time
runs, fetch, program, empty = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
commands = {
    "stand-in alone": ["fastfetch", "--pipe", "false"],
    "zarnwick-fetch": [fetch],
}
if program:
    commands["empty program with zarnwick's libraries"] = [empty]
    commands["zarnwick --fetch-wrap"] = [program, "--fetch-wrap"]
times = {name: [] for name in commands}
def once(argv):
    start = time.perf_counter_ns()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return (time.perf_counter_ns() - start) / 1e6
for argv in commands.values():  # warm-up: caches and the page cache
    once(argv)
for _ in range(runs):  # alternating, so drift of the machine hits every command alike
    for name, argv in commands.items():
        times[name].append(once(argv))
med = {name: statistics.median(t) for name, t in times.items()}
for name, m in med.items():
    print(f"{name:42s} median {m:8.2f} ms  (min {min(times[name]):.2f}, max {max(times[name]):.2f}, {runs} runs)")
standin = med["stand-in alone"]
own_fetch = med["zarnwick-fetch"] - standin
pair_fetch = statistics.median(f - s for f, s in zip(times["zarnwick-fetch"], times["stand-in alone"]))
print(f"layout: {sys.argv[5]}, {sys.argv[6]} columns, stand-in delay {sys.argv[7] or 'none'}")
print(f"zarnwick-fetch own share:       {own_fetch:7.2f} ms  ({own_fetch / standin:.2f} x the stand-in; "
      f"paired per round {pair_fetch:.2f} ms; goal under 15 ms)")
if program:
    floor = med["empty program with zarnwick's libraries"]
    own_program = med["zarnwick --fetch-wrap"] - floor - standin
    pair_program = statistics.median(p - e - s for p, e, s in zip(times["zarnwick --fetch-wrap"],
        times["empty program with zarnwick's libraries"], times["stand-in alone"]))
    print(f"zarnwick --fetch-wrap floor:    {floor:7.2f} ms  (the libraries' load alone)")
    print(f"zarnwick --fetch-wrap own share:{own_program:7.2f} ms above floor and stand-in "
          f"(paired per round {pair_program:.2f} ms; goal under 15 ms)")
PY
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
