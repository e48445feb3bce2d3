#!/usr/bin/env bash
# A scripted full cycle headless (splash, menu, two won levels, a won race) and
# how many times faster than real time it runs. Usage: bench/full_cycle.sh [build-dir]
set -euo pipefail
build=${1:-build-test}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
best=999999999
for _ in 1 2 3 4 5; do
  rm -rf "$tmp/data"
  start=$(date +%s%N)
  "$build/peekaboo" --headless --frame-stats --script "$here/full_cycle.script" --data-dir "$tmp/data" \
    --scenes "${SCENES:-$here/../scenes}" > "$tmp/out"
  grep '^# frame-stats' "$tmp/out" >> "$tmp/stats"
  end=$(date +%s%N)
  us=$(( (end - start) / 1000 ))
  (( us < best )) && best=$us
done
played=$(grep -E '^\[' "$tmp/out" | tail -n 1 | sed -E 's/^\[ *([0-9.]+)\].*/\1/')
echo "full cycle, whole process: ${played} s of play in ${best} us (best of 5): $(awk -v p="$played" -v u="$best" 'BEGIN { printf "%.0f", p * 1e6 / u }')x real time"
# The run itself, without the process start (what each further session costs a bot).
echo "full cycle, the run: best of 5 $(sed -E 's/.* ([0-9]+)x real time/\1/' "$tmp/stats" | sort -n | tail -n 1)x real time"
