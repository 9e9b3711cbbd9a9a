#!/usr/bin/env bash
# Compares the picture viewer's GIF decoder with giflib's DGifSlurp (Debian package
# libgif-dev) on three pictures made by ImageMagick: 1536 x 1024 with 256 colours, 640 x 480
# with 16 colours (drawn onto the adapter's 640 x 480 16-colour screen) and 1024 x 768
# interlaced with 256 colours. Both decode from memory in one process, taking turns; the
# ratio is giflib's time over the viewer decoder's (above 1: the viewer's decoder is faster).
#
#   bench/gif_vs_giflib.sh [BENCH]
#
# BENCH defaults to build/bench/bench_gif_vs_giflib; it is not built here (it is built with the
# rest when libgif-dev is installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/bench/bench_gif_vs_giflib}
[ -x "$bench" ] || { echo "no benchmark at $bench (install libgif-dev and build)" >&2; exit 1; }
convert -version 2>/dev/null | grep -q ImageMagick || { echo "ImageMagick's convert not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 1536x1024 -seed 1 plasma:fractal -colors 256 "$work/1536x1024-256.gif"
convert -size 640x480 -seed 2 plasma:fractal -colors 16 "$work/640x480-16.gif"
convert -size 1024x768 -seed 3 plasma:fractal -colors 256 -interlace GIF \
  "$work/1024x768-256-interlaced.gif"
"$bench" "$work/1536x1024-256.gif" "$work/640x480-16.gif" "$work/1024x768-256-interlaced.gif"
