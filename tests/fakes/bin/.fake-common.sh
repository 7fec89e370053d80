# Shared by the stand-ins: logs the call and handles the common modes.
#   fake_start TOOL "$@"  logs "TOOL arg1 arg2 ..." to $FAKE_LOG and reads FAKE_<TOOL>_MODE:
#     fail       prints an error and exits 1
#     hang       sleeps for an hour, longer than a test may run: a time-out that does not work
#                hangs the test until CTest ends it
#     noversion  prints nothing and exits 0
#   anything else (or unset) goes on with the tool's own answers.

# Tests may run the stand-ins with a PATH of their own; the tools used here stay reachable.
PATH="${PATH:+$PATH:}/usr/bin:/bin"

fake_start() {
  fake_tool=$1
  shift
  if [ -n "${FAKE_LOG:-}" ]; then
    # One write per call: stand-ins probed side by side append to the same log.
    fake_line=$fake_tool
    for fake_a in "$@"; do fake_line="$fake_line $fake_a"; done
    printf '%s\n' "$fake_line" >>"$FAKE_LOG"
  fi
  fake_var=FAKE_$(printf '%s' "$fake_tool" | tr 'a-z-' 'A-Z_')_MODE
  eval "FAKE_MODE=\${$fake_var:-ok}"
  case "$FAKE_MODE" in
    fail) echo "$fake_tool: simulated failure" >&2; exit 1 ;;
    hang) exec sleep 3600 ;;
    noversion) exit 0 ;;
  esac
}

# The file dialogs (kdialog, zenity): the arguments one a line, then the answer by mode.
fake_dialog() {
  fake_start "$@"
  if [ -n "${FAKE_LOG:-}" ]; then shift; printf '%s\n' "$@" >"$FAKE_LOG.$fake_tool.argv"; fi
  case "$FAKE_MODE" in
    cancel) exit 1 ;;
    empty) exit 0 ;;
    error) exit 2 ;;
  esac
  printf '%s\n' "${FAKE_DIALOG_PATH:-}"
}
