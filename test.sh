#!/usr/bin/env bash
# Sets up, builds and runs every test: the Release build's tests, the same
# tests under the address and undefined-behaviour sanitizers, the fuzz targets
# on their corpora and briefly fuzzing, the web build with its browser tests,
# and a smoke run of the benchmarks.
#   ./test.sh --quick skips all but the first.
# Its build folders are its own (build-test, build-asan, build-fuzz,
# build-wasm) and configured with every option spelt out, so whatever
# ./play.sh or a hand-made configuration left in build/ changes nothing here.
# Warnings are errors in every one of them.
set -euo pipefail
cd "$(dirname "$0")"
quick=0
[ "${1:-}" = "--quick" ] && quick=1
jobs=$(nproc)

tools/install-deps.sh test

passed=0
failed=0
# Runs ctest on a build folder (more ctest arguments may follow) and adds its
# counts to the totals.
run_ctest() {
  local log
  log=$(mktemp)
  set +e
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --no-tests=error "${@:2}" 2>&1 | tee "$log"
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

common=(-G Ninja -DPEEKABOO_WERROR=ON)
echo "== Release build and tests"
cmake -S . -B build-test "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DPEEKABOO_TESTS=ON -DPEEKABOO_BENCH=ON \
  -DPEEKABOO_FUZZ=OFF -DPEEKABOO_SANITIZE=OFF >/dev/null
cmake --build build-test -j "$jobs"
run_ctest build-test
# Every level of the real scenes checked and won by the level check's bot.
build-test/peekaboo --validate-levels

echo "== bot farm: 8 random players"
# A crash or an error line in any of them fails the run.
if BUILD=build-test tools/bots.sh 8 1; then passed=$((passed + 1)); else
  failed=$((failed + 1))
  echo "$passed passed, $failed failed"
  exit 1
fi

if [ "$quick" = 1 ]; then
  echo "$passed passed, $failed failed"
  exit 0
fi

echo "== sanitizer build (address, undefined) and tests"
cmake -S . -B build-asan "${common[@]}" -DCMAKE_BUILD_TYPE=Debug -DPEEKABOO_TESTS=ON -DPEEKABOO_BENCH=OFF \
  -DPEEKABOO_FUZZ=OFF -DPEEKABOO_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The screenshot walks (label "screens") take minutes drawn under the
# sanitizers; the Release run above checks their pictures.
run_ctest build-asan -LE screens
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== fuzz targets: every corpus input, then 20 s of fuzzing each"
cmake -S . -B build-fuzz "${common[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPEEKABOO_FUZZ=ON -DPEEKABOO_TESTS=OFF -DPEEKABOO_BENCH=OFF -DPEEKABOO_SANITIZE=OFF >/dev/null
fuzzers=(scene_loader pref_store script analytics_log progress_code scene_cache)
cmake --build build-fuzz -j "$jobs" --target "${fuzzers[@]/%/_fuzz}"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "${fuzzers[@]}"; do
  # The kept corpus (every input that once crashed a target among them) is
  # read, never written: what the short run finds goes to a scratch copy.
  mkdir -p "$work/$f"
  cp tests/fuzz/corpus/"$f"/* "$work/$f"/
  if build-fuzz/tests/fuzz/"$f"_fuzz -runs=0 -rss_limit_mb=2048 -artifact_prefix=build-fuzz/"$f"- \
       "$work/$f" >"$work/$f.log" 2>&1 &&
     build-fuzz/tests/fuzz/"$f"_fuzz -max_total_time=20 -rss_limit_mb=2048 -artifact_prefix=build-fuzz/"$f"- \
       "$work/$f" >>"$work/$f.log" 2>&1; then
    passed=$((passed + 1))
    echo "$f: $(ls tests/fuzz/corpus/"$f" | wc -l) kept inputs replayed, then $(grep -oE '^#[0-9]+' "$work/$f.log" | tail -n 1 | tr -d '#') runs"
  else
    failed=$((failed + 1))
    tail -n 40 "$work/$f.log"
    echo "${f}_fuzz found a fault; the input is in build-fuzz/$f-*"
    echo "$passed passed, $failed failed"
    exit 1
  fi
done
unset UBSAN_OPTIONS

echo "== web build and browser tests"
PEEKABOO_JOBS=$jobs PEEKABOO_WERROR=ON web/build.sh build-wasm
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
for b in build-test/bench/*_bench; do
  "$b" --benchmark_min_time=0.01 >/dev/null
done
bench/cold_start.sh build-test
bench/full_cycle.sh build-test
echo "$passed passed, $failed failed"
