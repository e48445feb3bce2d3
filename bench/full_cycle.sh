#!/usr/bin/env bash
# A scripted full cycle headless (splash, menu, two won levels, a won race) and
# how many times faster than real time it runs. Usage: bench/full_cycle.sh [build-dir]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
best=999999999
for _ in 1 2 3 4 5; do
  rm -rf "$tmp/data"
  start=$(date +%s%N)
  "$build/peekaboo" --headless --script "$here/full_cycle.script" --data-dir "$tmp/data" \
    --scenes "$here/../scenes" > "$tmp/out"
  end=$(date +%s%N)
  us=$(( (end - start) / 1000 ))
  (( us < best )) && best=$us
done
played=$(grep -E '^\[' "$tmp/out" | tail -n 1 | sed -E 's/^\[ *([0-9.]+)\].*/\1/')
echo "full cycle: ${played} s of play in ${best} us (best of 5): $(awk -v p="$played" -v u="$best" 'BEGIN { printf "%.0f", p * 1e6 / u }')x real time"
