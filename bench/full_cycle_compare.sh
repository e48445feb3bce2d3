#!/usr/bin/env bash
# The scripted full cycle as whole processes, two builds side by side: runs
# alternate between them, so a machine that others share slows both alike,
# and the best, the first quarter and the median of each are printed.
# Usage: bench/full_cycle_compare.sh BUILD_A BUILD_B [runs]
set -euo pipefail
a=${1:?usage: full_cycle_compare.sh BUILD_A BUILD_B [runs]}
b=${2:?usage: full_cycle_compare.sh BUILD_A BUILD_B [runs]}
runs=${3:-40}
here=$(cd "$(dirname "$0")" && pwd)
if [[ -d /dev/shm && -w /dev/shm ]]; then tmp=$(mktemp -d -p /dev/shm); else tmp=$(mktemp -d); fi
trap 'rm -rf "$tmp"' EXIT
micros() { local t=${EPOCHREALTIME/[.,]/}; echo "$t"; }
for (( i = 0; i < runs; i++ )); do
  for side in a b; do
    build=$a
    [[ $side == b ]] && build=$b
    rm -rf "$tmp/data"
    start=$(micros)
    "$build/peekaboo" --headless --script "$here/full_cycle.script" --data-dir "$tmp/data" \
      --scenes "${SCENES:-$here/../scenes}" > /dev/null
    end=$(micros)
    echo $(( end - start )) >> "$tmp/$side"
  done
done
for side in a b; do
  build=$a
  [[ $side == b ]] && build=$b
  sort -n "$tmp/$side" | awk -v name="$build" '{ t[NR] = $1 } END {
    printf "%s: best %d us (%.0fx real time), first quarter %d us, median %d us\n",
      name, t[1], 87.117e6 / t[1], t[int(NR / 4) + 1], t[int(NR / 2) + 1] }'
done
