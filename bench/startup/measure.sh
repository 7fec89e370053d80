#!/usr/bin/env bash
# Start-up time of zarnwick (process start to the page's first load event) under Xvfb, in a
# throw-away home. Usage: bench/startup/measure.sh [build folder, default build/bench]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$root/build/bench}"
bench="$build/bench/startup/bench_startup"
if [ ! -x "$bench" ]; then
  echo "measure.sh: $bench is missing; run 'make bench' first" >&2
  exit 1
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export ASAN_OPTIONS=detect_leaks=0
# One warm-up start fills the file-system caches; the repetitions give min, median and spread.
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
