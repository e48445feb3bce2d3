#!/bin/sh
# The layout report: builds the game and the checker in BUILD (default
# build-test), walks every screen online at every size of the layout test
# (tests/game/layout/) and prints each broken layout rule with its screen, size
# and widget path. Exits 1 while any rule is broken.
#
#   tools/layout_report.sh [BUILD] [WxH...]
#
# Sizes default to 390x844 844x390 768x1024 1280x720 1920x1080. The walks'
# outputs and the report stay in BUILD/layout-report/.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-test}
[ $# -gt 0 ] && shift
sizes=${*:-390x844 844x390 768x1024 1280x720 1920x1080}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEEKABOO_TESTS=ON -DPEEKABOO_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target peekaboo layout_check -j "${JOBS:-6}" >/dev/null
list=$(echo $sizes | tr ' ' ';')
exec cmake -DPEEKABOO="$build/peekaboo" -DCHECK="$build/tests/game/layout/layout_check" -DSCENES=scenes \
  -DWALKS=tests/game/layout "-DSCRIPTS=menus;level;race_runner;race_track;race_climb" "-DSIZES=$list" \
  -DOUT="$build/layout-report" -P tests/game/layout/run_layout.cmake
