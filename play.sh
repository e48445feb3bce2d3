#!/usr/bin/env bash
# Sets up, builds and starts the game. Extra arguments go to the game, e.g.
#   ./play.sh --headless --script my.script
# ./play.sh --web [PORT] builds the browser build and serves it on 127.0.0.1.
# Only what that way of playing needs is installed; ./test.sh installs the rest.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  tools/install-deps.sh web
  port=${2:-8000}
  web/build.sh build-wasm
  echo "Peekaboo House in the browser: http://127.0.0.1:$port/ (Ctrl-C stops the server)"
  exec python3 web/serve.py --port "$port" --directory build-wasm/web
fi
tools/install-deps.sh play
cmake -S . -B build -G Ninja -DPEEKABOO_TESTS=OFF -DPEEKABOO_BENCH=OFF >/dev/null
cmake --build build --target peekaboo
exec build/peekaboo "$@"
