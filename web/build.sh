#!/usr/bin/env bash
# Builds the browser build into build-wasm/web/ (index.html, peekaboo.js,
# peekaboo.wasm, peekaboo.data, and their .br and .gz copies). Needs Debian's
# emscripten, fonttools, brotli and zopfli (tools/install-deps.sh web).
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

# The page to install and keep: the icons drawn by our own tool (built for
# this machine, not for the browser), the manifest, the page's script for it,
# and the service worker named after this build's stamp, so that a new build
# replaces the cache of the old one.
icons_tool="$out/host/peekaboo_icons"
if [ ! -x "$icons_tool" ] || [ app/icons.cpp -nt "$icons_tool" ]; then
  mkdir -p "$out/host"
  # Any compiler for this machine: g++, or the clang that emscripten brings.
  host_cxx=${CXX:-$(command -v c++ || command -v g++ || command -v clang++ || true)}
  [ -n "$host_cxx" ] || { echo "web/build.sh: a C++ compiler for this machine is needed to draw the icons" >&2; exit 1; }
  "$host_cxx" -std=c++20 -O2 -Wall -Wextra -Wpedantic app/icons.cpp -lstb -o "$icons_tool"
fi
"$icons_tool" "$out/web"
cp web/pwa.js web/manifest.webmanifest "$out/web/"
stamp=$(cat "$out"/web/{index.html,shell.js,pwa.js,style.css,manifest.webmanifest,peekaboo.js,peekaboo.wasm,peekaboo.data} \
  web/sw.js | sha256sum | cut -c1-16)
sed "s/__BUILD_STAMP__/$stamp/" web/sw.js > "$out/web/sw.js"

# Compressed copies beside the page's larger files (FILE.br, FILE.gz), which
# web/serve.py (or a server set up as README.md says) sends to a browser that
# accepts them: about a third of the bytes travel. Made again only when the
# file has changed since its copies were made.
for f in "$out"/web/*.wasm "$out"/web/*.js "$out"/web/*.data "$out"/web/*.html "$out"/web/*.css; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  [ "$(stat -c %s "$f")" -ge 1024 ] || continue
  if [ ! -f "$f.br" ] || [ "$f.br" -ot "$f" ]; then
    rm -f "$f.br"
    brotli -q 11 -o "$f.br" "$f"
  fi
  if [ ! -f "$f.gz" ] || [ "$f.gz" -ot "$f" ]; then
    rm -f "$f.gz"
    # zopfli writes gzip a twentieth smaller than gzip -9 (plain http:// gets
    # only gzip); gzip when it is not there.
    if command -v zopfli >/dev/null; then
      zopfli --i5 -c "$f" >"$f.gz.tmp"
    else
      gzip -9 -n -c "$f" >"$f.gz.tmp"
    fi
    mv "$f.gz.tmp" "$f.gz"
  fi
done
echo "web build: $out/web/index.html"
