#!/usr/bin/env bash
# Runs the GIF decoder's fuzz target (gif_show_fuzz) for a bounded time through
# bench/fuzz_all.sh, with GIFs made by ImageMagick added to its corpus when ImageMagick is
# installed (16 bytes of call parameters in front of each file).
#
#   bench/fuzz_gif.sh [SECONDS]     default 60
#
# The build folder, corpus, findings and logs are those of bench/fuzz_all.sh (TS_FUZZ_BUILD_DIR,
# default build-fuzz); inputs may be up to 64 KiB. Exit status 0 when the run ended clean.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${TS_FUZZ_BUILD_DIR:-$root/build-fuzz}
corpus=$build/corpus/gif_show_fuzz
mkdir -p "$corpus"

# Parameter bytes: 1 is 256 colours a byte each, 4 16 colours on planes with colour registers,
# 0 the same with EGA palette registers; the rest zero: the whole 320 x 200 screen.
seed() { # NAME PARAMETER-BYTE CONVERT-ARGUMENTS...
  local name=$1 byte=$2
  shift 2
  local gif=$corpus/.seed.gif
  convert "$@" "$gif" 2>/dev/null || return 0
  { printf '%b' "\\x$byte"; head -c 15 /dev/zero; cat "$gif"; } >"$corpus/magick-$name"
  rm -f "$gif"
}
if convert -version 2>/dev/null | grep -q ImageMagick; then
  seed plain256 01 -size 48x32 -seed 1 plasma:fractal -colors 256
  seed interlaced256 01 -size 40x27 -seed 2 plasma:fractal -colors 200 -interlace GIF
  seed planes16 04 -size 64x20 -seed 3 plasma:fractal -colors 16
  seed ega8 00 -size 33x17 -seed 4 plasma:fractal -colors 8 -interlace GIF
  seed two 01 -size 17x9 -seed 5 plasma:fractal -colors 2
  seed extensions 01 -delay 10 -loop 0 -comment fuzz -size 20x20 -seed 6 plasma:fractal -colors 30
fi

TS_FUZZ_MAX_LEN=${TS_FUZZ_MAX_LEN:-65536} exec "$root/bench/fuzz_all.sh" "$seconds" gif_show_fuzz
