#!/bin/sh
# Retakes the README's pictures: docs/screenshots/tour.script in a window at a
# desktop and a phone size, online with the test ads showing.
#   tools/screenshots.sh [BUILD]     (default build/, needs xvfb-run)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/screenshots
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 1280x720 390x844; do
    case $size in 1280x720) name=desktop ;; *) name=phone ;; esac
    xvfb-run -a -s "-screen 0 2000x1200x24" "$build/peekaboo" --window "$size" \
        --script "$out/tour.script" --data-dir "$tmp/$name" >"$tmp/$name.log" 2>&1 ||
        { cat "$tmp/$name.log"; exit 1; }
    for shot in "$tmp/$name"/*.png; do
        cp "$shot" "$out/$name-$(basename "$shot")"
    done
done
echo "pictures in $out"
