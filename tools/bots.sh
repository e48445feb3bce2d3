#!/usr/bin/env bash
# A bot farm: N seeded random players, each a headless run of the game in its
# own data folder, on every core, then one analytics report of them all.
#
#   tools/bots.sh N [SEED]
#
# Session i (0 to N-1) plays with seed SEED*1000003+i (SEED defaults to 1), so
# a farm replays exactly and any one session is rerun alone with its seed.
# Each session boots online and plays BOT_SECONDS (default 180) of game time
# with the driver's play-randomly: it presses what a player could press (never
# the button that closes the game), holds keys, moves the stick, and watches or
# closes the full-screen ads.
#
# Environment: BUILD (default build) holds peekaboo; FARM (default
# BUILD/bot-farm) is emptied and filled with bot-NNNNN/ data folders, each with
# its output (out.txt) and exit status (exit); BOT_JOBS (default: every core)
# runs that many at once.
#
# Prints the crashes (non-zero exit, signals), error lines (the driver's
# "# error" and the lines the game logs as errors), stuck sessions (a minute
# of game time without progress: no scene change, no change of the store, no
# log line) and writes FARM/report.html. Exits 1 on a crash or an error line.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: tools/bots.sh N [SEED]   (N sessions, 1 to 100000; SEED a whole number)" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
n=$1
seed=${2:-1}
[[ $n =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] && [ "$n" -le 100000 ] || usage
[[ $seed =~ ^[0-9]{1,12}$ ]] || usage
seconds=${BOT_SECONDS:-180}
[[ $seconds =~ ^[0-9]{1,5}$ ]] || { echo "BOT_SECONDS takes whole seconds" >&2; exit 2; }
jobs=${BOT_JOBS:-$(nproc)}
[[ $jobs =~ ^[0-9]+$ ]] && [ "$jobs" -ge 1 ] || { echo "BOT_JOBS takes a count" >&2; exit 2; }
build=${BUILD:-build}
game=$(realpath "$build/peekaboo" 2>/dev/null || true)
[ -x "$game" ] || { echo "no $build/peekaboo: build the game first (or set BUILD)" >&2; exit 2; }
farm=${FARM:-$build/bot-farm}
scenes=$(realpath scenes)

# The farm folder is ours: a stale one is replaced, never merged.
rm -rf -- "$farm"
mkdir -p -- "$farm"
farm=$(realpath "$farm")
cat >"$farm/bot.script" <<EOF
# One bot's session (tools/bots.sh).
network online
boot
play-randomly $seconds avoid RejectButton YesButton
scene
EOF

start=$(date +%s.%N)
# One line a session: its index. Each worker runs one game; its exit status
# goes to a file, so xargs goes on past a crash and every session is judged.
export FARM_DIR=$farm GAME=$game SCENES=$scenes BASE_SEED=$seed
seq 0 $((n - 1)) | xargs -P "$jobs" -n 1 bash -c '
  i=$1
  dir=$(printf "%s/bot-%05d" "$FARM_DIR" "$i")
  mkdir -p "$dir"
  status=0
  "$GAME" --headless --script "$FARM_DIR/bot.script" --scenes "$SCENES" --data-dir "$dir" \
    --seed $((BASE_SEED * 1000003 + i)) >"$dir/out.txt" 2>&1 </dev/null || status=$?
  echo "$status" >"$dir/exit"
' bot
end=$(date +%s.%N)

crashes=0
for file in "$farm"/bot-*/exit; do
  status=missing
  read -r status <"$file" || true
  [ "$status" = 0 ] && continue
  crashes=$((crashes + 1))
  name=${file%/exit}
  name=${name##*/}
  if [[ $status =~ ^[0-9]+$ ]] && [ "$status" -gt 128 ]; then
    echo "crash: $name exited on signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null || echo ?))"
  else
    echo "crash: $name exited with status $status"
  fi
done
# The driver's own errors, the game's error lines as play-randomly names them,
# and the stuck sessions: one grep over every output.
found=$(find "$farm" -mindepth 2 -maxdepth 2 -name out.txt -print0 | sort -z |
  xargs -0 grep -HE '^# (error|play-randomly: (error line|stuck))' || true)
errors=$(printf '%s\n' "$found" | grep -E '^[^:]*:# (error|play-randomly: error line)' | cut -d: -f1 | sort -u | grep -c . || true)
stuck=$(printf '%s\n' "$found" | grep -E '^[^:]*:# play-randomly: stuck' | cut -d: -f1 | sort -u | grep -c . || true)
if [ -n "$found" ]; then
  printf '%s\n' "$found" | sed -E "s|^$farm/([^/]*)/out.txt:# (play-randomly: )?|\1: |" | head -n 200
fi

"$game" --report "$farm" "$farm/report.html" 2>"$farm/report-problems.txt" || echo "the report was not written" >&2
wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
echo "bots: $n sessions of ${seconds} s game time on $jobs jobs in ${wall} s; $crashes crashed, $errors with error lines, $stuck stuck"
echo "bots: report $farm/report.html"
[ "$crashes" -eq 0 ] && [ "$errors" -eq 0 ]
