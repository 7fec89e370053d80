#!/usr/bin/env bash
# Start-up time of zarnwick (spawn to the gallery usable: start-up calls answered, next frame
# drawn) against a bare WebKitGTK window loading an empty page and against zarnwick's own page
# in a bare window whose calls are answered at once, under Xvfb, in a throw-away home, with the
# stand-in programs first on PATH so the start-up calls get their answers. 30 interleaved rounds.
# StartWithManyDesignsAgainstNone starts it with none, 1,000 and 3,000 saved designs in turns.
# Usage: [ZW_BENCH_DESIGNS=1000] bench/startup/measure.sh [build folder, default build/bench]
#        [benchmark options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build/bench}"
[ $# -gt 0 ] && shift
bench="$build/bench/startup/bench_startup"
if [ ! -x "$bench" ]; then
  echo "measure.sh: $bench is missing; run 'make bench' first" >&2
  exit 1
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export PATH="$root/tests/fakes/bin:$PATH"
export ASAN_OPTIONS=detect_leaks=0
# The benchmark starts each program once untimed first; the repetitions give median and spread.
# Not exec: the trap has to remove the home afterwards. -noreset: a start must not meet the X
# server resetting after the previous one left.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
