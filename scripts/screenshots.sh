#!/usr/bin/env bash
# Makes the README's pictures of the window again: the demo index with a
# listing every entry, in English and in Arabic, 1000 px wide, saved as small PNGs under
# docs/screenshots. Run it after a change to the window, from anywhere:
#
#     bash scripts/screenshots.sh [path/to/nvfind]
#
# Needs xvfb-run (xvfb) and ImageMagick's convert, which keeps the pictures
# small (256 colours without dithering: some 25 KB each). The program runs
# with a settings folder of its own, so nothing of yours is read or written.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/release/nvfind}"
out="$root/docs/screenshots"
if [[ ! -x "$program" ]]; then
  echo "no program at $program: build it first (bash scripts/run.sh) or name it" >&2
  exit 1
fi
mkdir -p "$out"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

shot() {  # language, file name, further options
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    xvfb-run -a -s "-screen 0 1280x800x24 -noreset" \
    "$program" --demo --lang "$1" --width 1000 --screenshot "$out/$2" "${@:3}"
  convert "$out/$2" +dither -colors 256 "PNG8:$out/$2"
  echo "$out/$2"
}

shot en window-en.png --light
shot ar window-ar.png --light
