#!/usr/bin/env bash
# A scripted full cycle headless (splash, menu, two won levels, a won race) and
# how many times faster than real time it runs, as a whole process (start to
# exit) and as the run alone. Usage: bench/full_cycle.sh [build-dir] [runs]
#
# The best of the runs counts: a shared or virtual machine stalls a process of
# 20 ms now and then for as long again. The data folder lies in memory where
# the machine has /dev/shm, as a bot farm keeps it, so that what is timed is
# the game and not how long the disk takes to flush its store; times are read
# from the shell's own clock, so that no process started for timing is timed.
set -euo pipefail
build=${1:-build-test}
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
if [[ -d /dev/shm && -w /dev/shm ]]; then tmp=$(mktemp -d -p /dev/shm); else tmp=$(mktemp -d); fi
trap 'rm -rf "$tmp"' EXIT
micros() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }
best=999999999
for (( i = 0; i < runs; i++ )); do
  rm -rf "$tmp/data"
  start=$(micros)
  "$build/peekaboo" --headless --frame-stats --script "$here/full_cycle.script" --data-dir "$tmp/data" \
    --scenes "${SCENES:-$here/../scenes}" > "$tmp/out"
  end=$(micros)
  grep '^# frame-stats' "$tmp/out" >> "$tmp/stats"
  us=$(( end - start ))
  (( us < best )) && best=$us
done
played=$(grep -E '^\[' "$tmp/out" | tail -n 1 | sed -E 's/^\[ *([0-9.]+)\].*/\1/')
echo "full cycle, whole process: ${played} s of play in ${best} us (best of ${runs}): $(awk -v p="$played" -v u="$best" 'BEGIN { printf "%.0f", p * 1e6 / u }')x real time"
# The run itself, without the process start (what each further session costs a bot).
echo "full cycle, the run: best of ${runs} $(sed -E 's/.* ([0-9]+)x real time/\1/' "$tmp/stats" | sort -n | tail -n 1)x real time"
