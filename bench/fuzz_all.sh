#!/usr/bin/env bash
# Builds every fuzz target (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# its own build folder and runs each one for a bounded time, several at once.
#
#   bench/fuzz_all.sh SECONDS [NAME...]     NAME: only these targets (lzw_expand_fuzz, ...)
#
# Every executable named *_fuzz in the build's tests/fuzz folder is a target. Each corpus
# starts from the seeds its target writes (TS_FUZZ_SEEDS, see tests/fuzz/fuzz_support.h) and
# grows in BUILD/corpus/NAME, reused by later runs. A finding leaves its input in
# BUILD/findings/NAME-crash-* (or -timeout-, -leak-, -oom-); each run's log is BUILD/logs/NAME.log.
#
# TS_FUZZ_BUILD_DIR picks the build folder (default build-fuzz beside the sources),
# TS_FUZZ_JOBS how many targets run at once (default 6), TS_FUZZ_MAX_LEN the largest input
# (default 8192). Exit status 0 when every target ran clean for its time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: bench/fuzz_all.sh SECONDS [NAME...]}
shift
build=${TS_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${TS_FUZZ_JOBS:-6}
max_len=${TS_FUZZ_MAX_LEN:-8192}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -DTS_FUZZ=ON -DTS_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz >/dev/null

if (($#)); then
  targets=("$@")
else
  mapfile -t targets < <(find "$build/tests/fuzz" -maxdepth 1 -type f -executable -name '*_fuzz' \
    -printf '%f\n' | sort)
fi
((${#targets[@]})) || { echo "no fuzz targets in $build/tests/fuzz" >&2; exit 1; }
mkdir -p "$build/corpus" "$build/findings" "$build/logs"

run_one() {
  local name=$1 bin=$build/tests/fuzz/$1 corpus=$build/corpus/$1
  mkdir -p "$corpus"
  local start=$(date +%s)
  TS_FUZZ_SEEDS=$corpus "$bin" -runs=0 "$corpus" >/dev/null 2>&1 || true
  "$bin" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$name-" -print_final_stats=1 "$corpus" \
    >"$build/logs/$name.log" 2>&1 || true
  echo $(($(date +%s) - start)) >"$build/logs/$name.seconds"
}

declare -A status
running=0
for name in "${targets[@]}"; do
  [ -x "$build/tests/fuzz/$name" ] || { echo "no target $name" >&2; exit 1; }
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait || true

final_stat() { sed -n "s/^stat::$2: *//p" "$build/logs/$1.log" | tail -1; }
failed=0
printf '%-22s %-8s %12s %10s %8s %8s\n' target result executions "exec/s" seconds corpus
for name in "${targets[@]}"; do
  log=$build/logs/$name.log
  result=clean
  if grep -qE '^==[0-9]+==ERROR|^SUMMARY: |Test unit written to' "$log"; then
    result=FINDING
    failed=1
  fi
  printf '%-22s %-8s %12s %10s %8s %8s\n' "$name" "$result" "$(final_stat "$name" number_of_executed_units)" \
    "$(final_stat "$name" average_exec_per_sec)" "$(cat "$build/logs/$name.seconds")" "$(find "$build/corpus/$name" -type f | wc -l)"
  if [ "$result" = FINDING ]; then
    grep -m3 -E 'ERROR|SUMMARY|Test unit written' "$log" | sed 's/^/    /'
  fi
done
exit "$failed"
