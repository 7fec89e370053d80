#!/usr/bin/env bash
# Runs the end-to-end tests on a display of their own. xvfb-run -a picks the first free display
# number, which parallel tests can pick at once; only that failure of Xvfb itself is retried.
# The run has a session of its own: whatever a failed test left running in it is ended after the
# run, so nothing holds the caller's output open.
set -uo pipefail
cd "$(dirname "$0")/.."
out="${ZW_E2E_OUT:?ZW_E2E_OUT names the folder for logs and screenshots}"
mkdir -p "$out"
for attempt in 1 2 3; do
  setsid --wait xvfb-run -a -s "-screen 0 1600x1000x24" npx --no-install vitest run --config e2e/vitest.config.ts "$@" \
    2> "$out/xvfb-run.err" &
  run=$!
  wait "$run"
  status=$?
  kill -KILL -- "-$run" 2> /dev/null
  cat "$out/xvfb-run.err" >&2
  grep -q "Xvfb failed to start" "$out/xvfb-run.err" || exit "$status"
  sleep "$attempt"
done
exit "$status"
