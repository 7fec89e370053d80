// The player script. It is the same text for every design: the draft view compares the file on
// disk with it byte for byte.
#include "animation/animation.hpp"

namespace zarnwick::animation {

namespace {

constexpr std::string_view kPlayer = R"PLAYER(#!/bin/sh
# Zarnwick startup animation player (written by Zarnwick - do not edit).
#
# This file is always the same: it contains no design data. It reads two files that sit next
# to it - `manifest` (numbers only, a fixed set of keys) and `frames.ansi` (the pictures, as
# text) - and prints the pictures. It never evaluates what it reads.
#
# It does nothing unless this is an interactive terminal, and it plays only on a color
# terminal that is big enough. Any key press (also Ctrl+C) skips to the last picture. The
# terminal state and the cursor are always restored. An escape sequence (an arrow key, a
# terminal's answer to a query) is swallowed whole and does not skip; the Escape key alone does.

[ -t 0 ] && [ -t 1 ] || exit 0

case $0 in
  */*) dir=${0%/*} ;;
  *) dir=. ;;
esac
manifest=$dir/manifest
frames=$dir/frames.ansi
[ -f "$manifest" ] || exit 0

# Nothing from the environment may stand in for a missing manifest key.
version=''
frame_ms=''
repetitions=''
loop_frames=''
total_frames=''
hold_ms=''
width=''
height=''
show_sysinfo=''
while IFS='=' read -r key val; do
  case $val in
    '' | *[!0-9]* | 0[0-9]*) exit 0 ;;
  esac
  [ "${#val}" -le 6 ] || exit 0
  case $key in
    version) version=$val ;;
    frame_ms) frame_ms=$val ;;
    repetitions) repetitions=$val ;;
    loop_frames) loop_frames=$val ;;
    total_frames) total_frames=$val ;;
    hold_ms) hold_ms=$val ;;
    width) width=$val ;;
    height) height=$val ;;
    show_sysinfo) show_sysinfo=$val ;;
    *) exit 0 ;;
  esac
done <"$manifest"

[ "$version" = 1 ] || exit 0
for given in "$frame_ms" "$repetitions" "$loop_frames" "$total_frames" "$hold_ms" "$width" "$height" "$show_sysinfo"; do
  [ -n "$given" ] || exit 0
done
[ "$frame_ms" -ge 15 ] && [ "$frame_ms" -le 1000 ] || exit 0
[ "$repetitions" -ge 1 ] && [ "$repetitions" -le 20 ] || exit 0
[ "$loop_frames" -ge 1 ] && [ "$loop_frames" -le 160 ] || exit 0
[ "$total_frames" -eq $((loop_frames + 1)) ] || exit 0
[ "$hold_ms" -le 2000 ] || exit 0
[ "$width" -ge 1 ] && [ "$width" -le 100 ] || exit 0
[ "$height" -ge 1 ] && [ "$height" -le 60 ] || exit 0
[ "$show_sysinfo" -le 1 ] || exit 0
# Never longer than 8 s of animation, whatever the manifest says.
[ $((frame_ms * loop_frames * repetitions + hold_ms)) -le 8000 ] || exit 0

esc=$(printf '\033')
play=0
case ${TERM:-} in
  '' | dumb | unknown) ;;
  *)
    if [ -z "${NO_COLOR:-}" ] && [ -f "$frames" ]; then
      case ${COLORTERM:-} in
        truecolor | 24bit) play=1 ;;
      esac
    fi
    ;;
esac
if [ "$play" = 1 ]; then
  size=$(stty size 2>/dev/null) || play=0
  rows=${size%% *}
  cols=${size##* }
  case $rows$cols in
    '' | *[!0-9]*) play=0 ;;
  esac
  if [ "$play" = 1 ]; then
    [ "$cols" -ge "$width" ] && [ "$rows" -gt $((height + 1)) ] || play=0
  fi
fi

drawn=0
aborted=0

# Reads one picture from descriptor 3 and prints it when $1 is 1; fails on a short read.
picture() {
  pic=''
  n=0
  while [ "$n" -lt "$height" ]; do
    IFS= read -r line <&3 || return 1
    pic="$pic$line
"
    n=$((n + 1))
  done
  if [ "$1" = 1 ]; then
    if [ "$drawn" = 1 ]; then printf '%s[%dA\r' "$esc" "$height"; fi
    printf '%s' "$pic"
    drawn=1
  fi
  return 0
}

if [ "$play" = 1 ]; then
  saved=$(stty -g 2>/dev/null) || play=0
fi
if [ "$play" = 1 ]; then
  restore() {
    stty "$saved" 2>/dev/null
    printf '%s[?25h' "$esc"
  }
  trap 'restore; exit 0' INT TERM HUP
  trap restore EXIT
  stty -isig -icanon -echo min 0 time 0 2>/dev/null
  printf '\r%s[?25l' "$esc"
  frame_delay=$(printf '%d.%03d' $((frame_ms / 1000)) $((frame_ms % 1000)))
  hold_delay=$(printf '%d.%03d' $((hold_ms / 1000)) $((hold_ms % 1000)))

  r=0
  while [ "$r" -lt "$repetitions" ] && [ "$aborted" = 0 ]; do
    exec 3<"$frames"
    # The first picture is the last one shown.
    picture 0 || aborted=1
    f=0
    while [ "$f" -lt "$loop_frames" ] && [ "$aborted" = 0 ]; do
      if ! picture 1; then
        aborted=1
        break
      fi
      sleep "$frame_delay"
      # The x keeps a lone line feed (Enter) from vanishing in the substitution.
      key=$(dd bs=1 count=1 2>/dev/null; echo x)
      key=${key%x}
      if [ "$key" = "$esc" ]; then
        stty min 0 time 1 2>/dev/null
        rest=$(dd bs=64 count=1 2>/dev/null; echo x)
        rest=${rest%x}
        stty min 0 time 0 2>/dev/null
        if [ -z "$rest" ]; then aborted=1; fi
      elif [ -n "$key" ]; then
        aborted=1
      fi
      f=$((f + 1))
    done
    exec 3<&-
    r=$((r + 1))
  done

  exec 3<"$frames"
  if picture 1 && [ "$aborted" = 0 ] && [ "$hold_ms" -gt 0 ]; then
    sleep "$hold_delay"
  fi
  exec 3<&-
  restore
  trap - EXIT INT TERM HUP
fi

if [ "$show_sysinfo" = 1 ] && command -v fastfetch >/dev/null 2>&1; then
  if [ "$drawn" = 1 ]; then printf '%s[%dA\r' "$esc" "$height"; fi
  if [ -n "${ZARNWICK_FETCH_BIN:-}" ] && [ -f "$ZARNWICK_FETCH_BIN" ] && [ -x "$ZARNWICK_FETCH_BIN" ]; then
    exec "$ZARNWICK_FETCH_BIN"
  fi
  if [ -n "${HOME:-}" ] && [ -f "$HOME/.local/bin/zarnwick-fetch" ] && [ -x "$HOME/.local/bin/zarnwick-fetch" ]; then
    exec "$HOME/.local/bin/zarnwick-fetch"
  fi
  if command -v zarnwick-fetch >/dev/null 2>&1; then
    exec zarnwick-fetch
  fi
  if [ -n "${ZARNWICK_FASTFETCH_CONFIG:-}" ] && [ -f "$ZARNWICK_FASTFETCH_CONFIG" ]; then
    exec fastfetch --config "$ZARNWICK_FASTFETCH_CONFIG"
  fi
  exec fastfetch
fi
exit 0
)PLAYER";

}  // namespace

std::string_view player_script() { return kPlayer; }

}  // namespace zarnwick::animation
