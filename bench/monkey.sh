#!/usr/bin/env bash
# Runs the monkey (random keys, typed text and clicks through tsfile on a drive of every kind
# of entry) under AddressSanitizer and UndefinedBehaviorSanitizer for a bounded time.
#
#   bench/monkey.sh SECONDS [SEED] [JOBS]
#
# JOBS workers (default 4) run at once; worker k starts at seed SEED + k * 100000 and counts up,
# one script a run, until SECONDS are over. A failing run prints its seed and keeps its script
# in /tmp/ts-monkey-SEED; replay it with
#   TS_MONKEY_SEED=S build-asan/tests/test_e2e --gtest_filter='MonkeyE2E.*'
# TS_MONKEY_EVENTS sets the events of a run (default 150); TS_MONKEY_BUILD_DIR the sanitizer
# build folder (default build-asan beside the sources). Exit status 0 when every run was clean.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: bench/monkey.sh SECONDS [SEED] [JOBS]}
seed=${2:-1}
jobs=${3:-4}
build=${TS_MONKEY_BUILD_DIR:-$root/build-asan}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$build" -DTS_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs" --target test_e2e tsfile tslzw tscommand >/dev/null

logs=$(mktemp -d)
pids=()
for ((k = 0; k < jobs; k++)); do
  TS_MONKEY_SEED=$((seed + k * 100000)) TS_MONKEY_SECONDS=$seconds \
    "$build/tests/test_e2e" --gtest_filter='MonkeyE2E.*' >"$logs/$k.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
runs=0 events=0
for ((k = 0; k < jobs; k++)); do
  line=$(grep -h '^monkey:' "$logs/$k.log" || true)
  echo "worker $k: ${line:-no summary}"
  set -- $line
  if [ $# -ge 4 ]; then runs=$((runs + $2)); events=$((events + $4)); fi
  grep -h 'replay:' "$logs/$k.log" || true
done
echo "monkey: $runs runs, $events events in $seconds s on $jobs workers (logs in $logs)"
exit $status
