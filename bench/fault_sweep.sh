#!/usr/bin/env bash
# The long runs of the fault sweep and the kill test: every file-changing command with each of
# its host calls failing in turn on a larger fixture, then SIGKILL at many random moments of
# long tagged moves, deletes and ZIP runs.
#
#   bench/fault_sweep.sh [FILES] [KILLS] [BUILD_DIR]
#
# FILES files in the sweep's folder (default 12; the ctest run takes 2), KILLS kills a command
# (default 200; the ctest run makes 3). Exit status 0 when every run kept every file whole.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
files=${1:-12}
kills=${2:-200}
build=${3:-$root/build}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j6 --target test_e2e tsfile tscommand tslzw ts_fault_shim >/dev/null
status=0
TS_SWEEP_FILES=$files "$build/tests/test_e2e" --gtest_filter='Commands/EveryCall.*' --gtest_brief=1 || status=1
TS_KILL_ROUNDS=$kills "$build/tests/test_e2e" --gtest_filter='Commands/KillE2E.*' --gtest_brief=1 || status=1
exit $status
