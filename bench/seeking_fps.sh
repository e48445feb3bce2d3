#!/usr/bin/env bash
# Frames per second of the seeking phase in a 1280x720 window, on two cores of
# Mesa's software renderer (the smallest machine we aim at): the median of the
# last 10 s of bench/seeking.script. Usage: bench/seeking_fps.sh [build-dir] [cores]
set -euo pipefail
build=${1:-build-test}
cores=${2:-0,1}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Everything before the seeking phase runs undrawn (2,400 frames of menu and intro).
taskset -c "$cores" env LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x720x24" \
  "$build/tests/game/window/frame_timer" --script "$here/seeking.script" --data-dir "$tmp/data" \
  --scenes "$here/../scenes" --last 600 --draw-from 2300 2>&1 | grep -v -E '^(ALSA|AL lib)'
