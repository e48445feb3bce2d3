#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the address and
# undefined-behaviour sanitizer build, a short fuzz run of the scene loader,
# the web build with its browser tests, and a smoke run of the benchmarks.
#   ./test.sh --quick skips all but the first.
set -euo pipefail
cd "$(dirname "$0")"
quick=0
[ "${1:-}" = "--quick" ] && quick=1
jobs=$(nproc)

tools/install-deps.sh

passed=0
failed=0
# Runs ctest on a build folder and adds its counts to the totals.
run_ctest() {
  local log
  log=$(mktemp)
  set +e
  ctest --test-dir "$1" -j "$jobs" --output-on-failure 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  rm -f "$log"
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
  if [ "$rc" -ne 0 ]; then
    echo "$passed passed, $failed failed"
    exit "$rc"
  fi
}

echo "== build and tests"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"
run_ctest build

if [ "$quick" = 1 ]; then
  echo "$passed passed, $failed failed"
  exit 0
fi

echo "== sanitizer build (address, undefined) and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPEEKABOO_SANITIZE=ON -DPEEKABOO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_ctest build-asan
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== scene loader fuzzing (20 s)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPEEKABOO_FUZZ=ON \
  -DPEEKABOO_TESTS=OFF -DPEEKABOO_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target scene_loader_fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/fuzz/corpus/* "$corpus"/
build-fuzz/tests/fuzz/scene_loader_fuzz -max_total_time=20 -rss_limit_mb=2048 \
  -artifact_prefix=build-fuzz/ "$corpus" 2>&1 | tail -n 2

echo "== web build and browser tests"
PEEKABOO_JOBS=$jobs web/build.sh build-wasm
# The browser tests report in TAP; their counts join the totals.
run_web_tests() {
  local log rc
  log=$(mktemp)
  set +e
  web/run-tests.sh build-wasm/web 2>&1 | tee "$log" | grep -E '^(not )?ok |^# (pass|fail) '
  rc=${PIPESTATUS[0]}
  set -e
  local good bad
  good=$(sed -nE 's/^# pass ([0-9]+)$/\1/p' "$log" | tail -n 1)
  bad=$(sed -nE 's/^# fail ([0-9]+)$/\1/p' "$log" | tail -n 1)
  if [ "$rc" -ne 0 ]; then
    grep -vE '^\s+at ' "$log" | sed -n '/^not ok/,/^  \.\.\./p'
    if [ "${bad:-0}" -eq 0 ]; then bad=1; fi
  fi
  rm -f "$log"
  passed=$((passed + ${good:-0}))
  failed=$((failed + ${bad:-0}))
  if [ "$rc" -ne 0 ]; then
    echo "$passed passed, $failed failed"
    exit "$rc"
  fi
}
run_web_tests
# The download against its budget (a failure counts), load times and the
# seeking phase's frame rate on two cores.
if taskset -c 0,1 node web/measure.mjs build-wasm/web; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "$passed passed, $failed failed"
  exit 1
fi

echo "== benchmarks (smoke run)"
for b in build/bench/*_bench; do
  "$b" --benchmark_min_time=0.01 >/dev/null
done
bench/cold_start.sh build
bench/full_cycle.sh build
echo "$passed passed, $failed failed"
