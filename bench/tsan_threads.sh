#!/usr/bin/env bash
# The program's worker threads under ThreadSanitizer: builds BUILD_DIR with -DTS_TSAN=ON, runs
# the whole test suite there (the fault sweep is left out: its preloaded library cannot go into
# such a build), then the workloads of the benchmarks that run threads, at small sizes (COPY,
# PKUNZIP and PKZIP of many files, a listing of 10,000 entries, Find File over 100,000 files).
# Every report of every process goes to LOG_DIR (default: a new folder under /tmp); the script
# prints them and ends with status 1 when there is any, or when a test or a workload failed.
#
#   bench/tsan_threads.sh [BUILD_DIR] [LOG_DIR]
#
# BUILD_DIR defaults to build-tsan beside the sources.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build-tsan}")
logs=${2:-$(mktemp -d /tmp/tsan_threads_XXXXXX)}
mkdir -p "$logs/reports"
if ! cmake -S "$root" -B "$build" -DTS_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$logs/build.log" ||
  ! cmake --build "$build" -j6 >>"$logs/build.log" 2>&1; then
  echo "the build failed: $logs/build.log" >&2
  exit 1
fi

export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 log_path=$logs/reports/report"
failed=0
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"
run_logged ctest ctest --test-dir "$build" -j6 --output-on-failure
run_logged many_files "$root/bench/many_files_vs_cp_unzip.sh" "$build/tscommand" 300 5
run_logged listing "$root/bench/listing_vs_ls.sh" "$build/tsfile" 10000 5
run_logged find_file "$root/bench/find_file.sh" "$build/tsfile"

reports=("$logs"/reports/report.*)
if [ -e "${reports[0]}" ]; then
  cat "${reports[@]}"
  echo "${#reports[@]} process(es) reported races or other faults: $logs/reports" >&2
  failed=1
else
  echo "no ThreadSanitizer reports (logs in $logs)" >&2
fi
exit "$failed"
