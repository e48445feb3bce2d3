#!/usr/bin/env bash
# Installs the Debian packages that one use of the project needs, once:
#   tools/install-deps.sh play    building and playing on the desktop
#   tools/install-deps.sh web     the browser build and its local server
#   tools/install-deps.sh test    everything ./test.sh runs (all of the above,
#                                 the test and benchmark libraries, clang for
#                                 the fuzz targets, Xvfb and Chromium)
# Several may be named. Safe to run again: it only calls apt-get when something
# is missing.
set -euo pipefail

play=(
  cmake ninja-build g++
  nlohmann-json3-dev rapidjson-dev libmimalloc-dev libstb-dev fonts-dejavu-core
  libglfw3-dev libgles-dev libegl-dev libgl1-mesa-dri
  libopenal-dev libopenal1
)
web=(
  cmake ninja-build emscripten
  nlohmann-json3-dev rapidjson-dev libstb-dev fonts-dejavu-core
  fonttools brotli zopfli
)
test=(
  "${play[@]}" "${web[@]}"
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  time xvfb xauth
  chromium chromium-driver
)

[ $# -gt 0 ] || set -- play
packages=()
for use in "$@"; do
  case "$use" in
    play) packages+=("${play[@]}") ;;
    web) packages+=("${web[@]}") ;;
    test) packages+=("${test[@]}") ;;
    *) echo "tools/install-deps.sh: unknown use '$use' (play, web or test)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# One name once, however many uses list it.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Please install as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
