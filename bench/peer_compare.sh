#!/usr/bin/env bash
# Our runtime's frame benchmarks and the peer runtime's (Debian's Godot 3
# headless, /work/shared/peers/godot or PEER=DIR) on the same cases, side by
# side in one run, and the ratios: peer time / our time for one frame.
# Usage: bench/peer_compare.sh [build-dir]   (a Release build with benchmarks)
#
# The peer's cases hold 10,000 nodes; for 100,000 its project is copied to a
# scratch folder with the population raised, nothing else changed. Our side
# runs before and after the peer's, so the machine's drift shows in the two.
set -euo pipefail
build=${1:-build-test}
peer=${PEER:-/work/shared/peers/godot}
reps=${REPS:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

ours() {
  "$build/bench/runtime_bench" --benchmark_filter='BM_(EmptyFrameCallbacks|MovingObjects|WaitingRoutines)' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median"/ { n = $1; gsub(/"|_median/, "", n); print n, $4 }'
}

echo "# machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
ours > "$scratch/ours1"
"$peer/run.sh" > "$scratch/peer10k"
cp -r "$peer" "$scratch/peer100k"
chmod -R u+w "$scratch/peer100k"
sed -i 's/const POP_NODES := 10000/const POP_NODES := 100000/' "$scratch/peer100k/project/clock.gd"
"$scratch/peer100k/run.sh" empty empty10k move10k > "$scratch/peer100k.out"
ours > "$scratch/ours2"

peerdiff() {  # file case -> median us of (case - empty)
  sed -n "s/^godot diff=$2-empty median_us=\([0-9.]*\).*/\1/p" "$1"
}
ourtime() {  # file name -> median us
  awk -v n="$2" '$1 == n { print $2 }' "$1"
}
echo "# peer: $(head -1 "$scratch/peer10k" | sed 's/^# //')"
printf '%-34s %12s %12s %12s %9s\n' case "peer_us" "ours_us(1)" "ours_us(2)" ratio
row() {  # label peerfile peercase ourname
  local p o1 o2
  p=$(peerdiff "$2" "$3"); o1=$(ourtime "$scratch/ours1" "$4"); o2=$(ourtime "$scratch/ours2" "$4")
  awk -v l="$1" -v p="$p" -v a="$o1" -v b="$o2" 'BEGIN {
    lo = p / (a > b ? a : b); hi = p / (a < b ? a : b)
    printf "%-34s %12.1f %12.2f %12.2f %4.0f-%.0fx\n", l, p, a, b, lo, hi }'
}
row "empty callbacks 10,000" "$scratch/peer10k" empty10k BM_EmptyFrameCallbacks/10000
row "empty callbacks 100,000" "$scratch/peer100k.out" empty10k BM_EmptyFrameCallbacks/100000
row "moving objects 10,000" "$scratch/peer10k" move10k BM_MovingObjects/10000
row "moving objects 100,000" "$scratch/peer100k.out" move10k BM_MovingObjects/100000
row "waiting routines 50,000" "$scratch/peer10k" wait50k BM_WaitingRoutines
echo "# ours per object (median, first run): $(awk '{ split($1, a, "/"); if (a[2] != "") printf "%s %.2f ns  ", $1, $2 * 1000 / a[2] }' "$scratch/ours1")"
