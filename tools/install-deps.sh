#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, once. Safe to run
# again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev rapidjson-dev libmimalloc-dev
  time
  libglfw3-dev libgles-dev libegl-dev libstb-dev fonts-dejavu-core
  libopenal-dev libopenal1
  xvfb xauth libgl1-mesa-dri
  emscripten chromium chromium-driver
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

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
