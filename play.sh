#!/usr/bin/env bash
# Sets up, builds and starts the game. Extra arguments go to the game, e.g.
#   ./play.sh --headless --script my.script
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DPEEKABOO_TESTS=OFF -DPEEKABOO_BENCH=OFF >/dev/null
cmake --build build --target peekaboo
exec build/peekaboo "$@"
