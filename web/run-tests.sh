#!/usr/bin/env bash
# Runs the browser tests (web/tests/*.test.mjs) in headless Chromium against a
# web build, one file at a time: each opens its own server and browser.
#   web/run-tests.sh [WEB_DIR]      (default build-wasm/web)
# Prints node's TAP report, ending in "# pass N" and "# fail N".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export PEEKABOO_WEB_DIR=$(realpath "${1:-$here/../build-wasm/web}")
if [ ! -f "$PEEKABOO_WEB_DIR/peekaboo.wasm" ]; then
  echo "no web build in $PEEKABOO_WEB_DIR (web/build.sh makes one)" >&2
  exit 2
fi
if [ ! -d "$here/node_modules/playwright-core" ]; then
  command -v npm >/dev/null || { echo "npm is needed to fetch playwright-core" >&2; exit 2; }
  npm ci --prefix "$here" --no-audit --no-fund --loglevel=error >/dev/null
fi
cd "$here"
exec node --test --test-concurrency=1 --test-reporter=tap tests/
