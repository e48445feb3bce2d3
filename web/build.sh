#!/usr/bin/env bash
# Builds the browser build into build-wasm/web/ (index.html, peekaboo.js,
# peekaboo.wasm, peekaboo.data). Needs Debian's emscripten (tools/install-deps.sh).
#   web/build.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-wasm}
# emcc's optimiser runs on node and needs Debian's acorn and friends.
export NODE_PATH=/usr/share/nodejs
# Configured every time with every option spelt out, so a folder configured
# otherwise before builds what this script says. PEEKABOO_WERROR=ON (test.sh)
# makes warnings errors.
emcmake cmake -S . -B "$out" -G Ninja -DPEEKABOO_TESTS=OFF -DPEEKABOO_BENCH=OFF -DPEEKABOO_FUZZ=OFF \
  -DPEEKABOO_SANITIZE=OFF -DPEEKABOO_WERROR="${PEEKABOO_WERROR:-OFF}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" --target peekaboo -j "${PEEKABOO_JOBS:-4}"
echo "web build: $out/web/index.html"
