#!/usr/bin/env bash
# Headless cold start to the first frame, and peak memory of a headless run.
# Usage: bench/cold_start.sh [build-dir]
set -euo pipefail
build=${1:-build-test}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'boot\nframes 1\n' > "$tmp/first-frame.script"
printf 'boot\nwait 60\n' > "$tmp/minute.script"
exe="$build/peekaboo"

runs=20
best=999999
for _ in $(seq $runs); do
  rm -rf "$tmp/data"
  start=$(date +%s%N)
  "$exe" --headless --script "$tmp/first-frame.script" --data-dir "$tmp/data" >/dev/null
  end=$(date +%s%N)
  us=$(( (end - start) / 1000 ))
  (( us < best )) && best=$us
done
echo "cold start to the first frame: best of $runs runs ${best} us (process start to exit)"

if command -v /usr/bin/time >/dev/null; then
  /usr/bin/time -f "peak memory of a headless minute: %M KB" "$exe" --headless --script "$tmp/minute.script" \
    --data-dir "$tmp/data" >/dev/null
else
  "$exe" --headless --script "$tmp/minute.script" --data-dir "$tmp/data" >/dev/null &
  pid=$!
  peak=0
  while kill -0 $pid 2>/dev/null; do
    kb=$(awk '/VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || echo 0)
    (( kb > peak )) && peak=$kb
    sleep 0.01
  done
  echo "peak memory of a headless minute: ${peak} KB (sampled)"
fi
