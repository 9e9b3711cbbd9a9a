#!/usr/bin/env bash
# Builds the LZW expander's fuzz target (clang, libFuzzer, AddressSanitizer) in its own build
# folder and runs it for a bounded time: bench/fuzz_all.sh for that one target.
#
#   bench/fuzz_lzw.sh [SECONDS]     default 60
#
# TS_FUZZ_BUILD_DIR picks the build folder (default build-fuzz-lzw beside the sources); the
# corpus grows in its folder corpus/lzw_expand_fuzz and is reused by later runs. Exit status 0
# when the run ended without a finding; a finding leaves its input in the folder findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TS_FUZZ_BUILD_DIR=${TS_FUZZ_BUILD_DIR:-$root/build-fuzz-lzw}
export TS_FUZZ_MAX_LEN=${TS_FUZZ_MAX_LEN:-16384}
exec "$root/bench/fuzz_all.sh" "${1:-60}" lzw_expand_fuzz
