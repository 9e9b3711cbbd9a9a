#!/usr/bin/env bash
# Builds the LZW expander's fuzz target (clang, libFuzzer, AddressSanitizer) in its own build
# folder and runs it for a bounded time.
#
#   bench/fuzz_lzw.sh [SECONDS]     default 60
#
# TS_FUZZ_BUILD_DIR picks the build folder (default build-fuzz-lzw beside the sources); the
# corpus grows in its folder lzw_corpus and is reused by later runs. Exit status 0 when the
# run ended without a finding; a crash leaves its input (crash-*) in the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${TS_FUZZ_BUILD_DIR:-$root/build-fuzz-lzw}

cmake -S "$root" -B "$build" -DTS_FUZZ=ON -DTS_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j8 --target lzw_expand_fuzz >/dev/null

# Seeds: the streams of "", "A", "abc" and "aaa", and one that clears its dictionary.
corpus=$build/lzw_corpus
mkdir -p "$corpus"
printf '\x80\xC0\x60\x30' >"$corpus/empty"
printf '\x20\xC0\x60\x30\x18' >"$corpus/A"
printf '\x30\x98\x8C\x70\x18\x0C\x06' >"$corpus/abc"
printf '\x30\xC0\xA0\x30\x18\x0C' >"$corpus/aaa"
head -c 6000 /dev/urandom >"$corpus/random"

exec "$build/tests/fuzz/lzw_expand_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=30 \
  -rss_limit_mb=2048 -artifact_prefix="$build/" -print_final_stats=1 "$corpus"
