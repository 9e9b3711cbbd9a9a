#!/usr/bin/env bash
# shellcheck disable=SC2016  # the backquotes in the table are Markdown's, not commands
# Runs every benchmark of the program against its peer tool and prints the table of the
# results: job, peer, ours / peer (medians; below 1: the program is faster) and the goal, with
# whether the goal is met. Each benchmark's whole output goes to LOG_DIR/NAME.log (default: a
# new folder under /tmp, named at the end). A benchmark that fails (an output missing or
# wrong) shows FAILED in its rows, and the script ends with status 1.
#
#   bench/run_all.sh [BUILD_DIR] [LOG_DIR]
#
# BUILD_DIR defaults to build; it is built first (the binaries and the benchmarks).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build}")
logs=${2:-$(mktemp -d /tmp/bench_all_XXXXXX)}
mkdir -p "$logs"
cmake --build "$build" -j6 --target tsfile tscommand tslzw bench_compress_command_vs_compress \
  >"$logs/build.log" 2>&1 || { echo "the build failed: $logs/build.log" >&2; exit 1; }

failed=0
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"
run_logged many_files "$root/bench/many_files_vs_cp_unzip.sh" "$build/tscommand" 10000 5
run_logged tagged_copy "$root/bench/tagged_copy_vs_cp.sh" "$build/tsfile" 2000 5
run_logged listing "$root/bench/listing_vs_ls.sh" "$build/tsfile" 100000 5
run_logged find_file "$root/bench/find_file.sh" "$build/tsfile"
run_logged compress "$build/bench/bench_compress_command_vs_compress" 64 5
run_logged shared_objects "$root/bench/shared_objects.sh" "$build"

# The value of "ratio[KEY] = R" in a benchmark's log, or FAILED.
value() {
  local v
  v=$(sed -n "s/^ratio\[$2\] = //p" "$logs/$1.log" 2>/dev/null | tail -1)
  echo "${v:-FAILED}"
}
# One row: job, peer, the value, the goal (the value at most this), and whether it is met.
row() {
  local job=$1 peer=$2 v=$3 goal=$4 met=no
  if [ "$v" = FAILED ]; then
    met=FAILED
  elif awk -v v="$v" -v g="$goal" 'BEGIN { exit !(v <= g) }'; then
    met=yes
  fi
  printf '| %s | %s | %s | <= %s | %s |\n' "$job" "$peer" "$v" "$goal" "$met"
}

echo
echo "| job | peer | ours / peer | goal | met |"
echo "|---|---|---|---|---|"
row "COPY *.* of 10,000 small files" '`cp -r`' "$(value many_files copy)" 1.5
row "PKUNZIP of 10,000 entries" '`unzip`' "$(value many_files unzip)" 1.2
row "PKZIP of 1,000 text files (time)" '`zip -r`' "$(value many_files zip)" 1.0
row "PKZIP of 1,000 text files (size)" '`zip -r`' "$(value many_files 'zip size')" 1.0
row "tagged Copy of 2,000 files through the file manager (headless)" '`cp`' \
  "$(value tagged_copy 'tagged copy')" 1.5
row "listing 100,000 entries (start, list, exit)" '`ls -s`' "$(value listing listing)" 1.0
row "Find File over 100,000 files in 2,000 folders, *.TXT" "\`find -iname P -printf '%s %p\\n'\`" \
  "$(value find_file 'find \*\.TXT')" 0.7
row "Find File over 100,000 files in 2,000 folders, F?????01.DAT" \
  "\`find -iname P -printf '%s %p\\n'\`" "$(value find_file 'find F?????01\.DAT')" 0.7
row "the Compress command on 64 MiB" '`compress -b 14`' "$(value compress compress)" 1.0
row "a headless start of tsfile" "shared objects loaded" "$(value shared_objects 'objects tsfile')" 25
row "tscommand (one COPY)" "shared objects loaded" "$(value shared_objects 'objects tscommand')" 25
row "tslzw (one file)" "shared objects loaded" "$(value shared_objects 'objects tslzw')" 25
echo
echo "logs: $logs"
exit $failed
