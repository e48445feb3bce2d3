#!/usr/bin/env bash
# Frames per second of the seeking phase in a 1280x720 window, on two cores of
# Mesa's software renderer (the smallest machine we aim at): the median of the
# last 10 s of bench/seeking.script, at a quality level (0 to 3; 3 by default,
# the level a phone with plenty of memory gets).
# Usage: bench/seeking_fps.sh [build-dir] [cores] [quality]
set -euo pipefail
build=${1:-build-test}
cores=${2:-0,1}
quality=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
# The game picks its level from the memory the device reports.
case $quality in
  0) memory=1024 ;;
  1) memory=2048 ;;
  2) memory=3072 ;;
  3) memory=4096 ;;
  *) echo "quality is 0, 1, 2 or 3, not $quality" >&2; exit 2 ;;
esac
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{ echo "memory $memory"; cat "$here/seeking.script"; } >"$tmp/seeking.script"
echo "quality $quality"
# Everything before the seeking phase runs undrawn (2,400 frames of menu and intro).
taskset -c "$cores" env LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x720x24" \
  "$build/tests/game/window/frame_timer" --script "$tmp/seeking.script" --data-dir "$tmp/data" \
  --scenes "$here/../scenes" --last 600 --draw-from 2300 2>&1 | grep -v -E '^(ALSA|AL lib)'
