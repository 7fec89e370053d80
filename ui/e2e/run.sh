#!/usr/bin/env bash
# Runs the end-to-end tests; each test file starts an X server of its own (harness.ts). The run
# has a session of its own: whatever a failed test left running in it is ended after the run, so
# nothing holds the caller's output open.
set -uo pipefail
cd "$(dirname "$0")/.."
out="${ZW_E2E_OUT:?ZW_E2E_OUT names the folder for logs and screenshots}"
mkdir -p "$out"
setsid --wait npx --no-install vitest run --config e2e/vitest.config.ts "$@" &
run=$!
wait "$run"
status=$?
kill -KILL -- "-$run" 2> /dev/null
exit "$status"
