#!/usr/bin/env bash
# The shared objects each binary loads when it starts, from the dynamic loader's own account
# (LD_DEBUG=files: every object it makes a link map for, dlopen'ed ones included, plus the
# loader itself): a headless start and exit of tsfile, a COPY through tscommand and a file
# packed by tslzw. Each run is checked (status 0, its output there); the counts do not vary,
# so one run each. Goal: at most 25 for each.
#
#   bench/shared_objects.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build (not built here). The last lines are "ratio[objects tsfile] = N",
# "ratio[objects tscommand] = N" and "ratio[objects tslzw] = N" for bench/run_all.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$root/build}")
for bin in tsfile tscommand tslzw; do
  [ -x "$build/$bin" ] || { echo "no $build/$bin (build it first)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/C/TESSARON"
: >"$work/C/TESSARON/TSFILE.EXE"
head -c 100000 /dev/urandom >"$work/C/DATA.BIN"
printf 'state %s\n' "$work/state.json" >"$work/script.txt"

# Runs a command with the loader's log; prints the number of objects and then their names.
objects() {
  local log=$work/log.$1
  shift
  mkdir -p "$log"
  LD_DEBUG=files LD_DEBUG_OUTPUT="$log/ld" "$@" >/dev/null 2>&1 ||
    { echo "FAILED: $* ended with status $?" >&2; exit 1; }
  cat "$log"/ld.* | sed -n 's/.*file=\([^ ]*\) .*generating link map.*/\1/p' | sort -u >"$log/names"
  echo $(($(wc -l <"$log/names") + 1))  # and the loader
}

tsfile_n=$(objects tsfile "$build/tsfile" --headless --no-sound --script "$work/script.txt" \
  --config "$work/none.ini" --drive "C=$work/C")
[ -s "$work/state.json" ] || { echo "FAILED: the headless run wrote no state" >&2; exit 1; }
tscommand_n=$(objects tscommand "$build/tscommand" --drive "C=$work/C" /C 'COPY C:\DATA.BIN C:\COPY.BIN')
cmp -s "$work/C/DATA.BIN" "$work/C/COPY.BIN" || { echo "FAILED: tscommand's COPY differs" >&2; exit 1; }
tslzw_n=$(objects tslzw "$build/tslzw" "$work/C/DATA.BIN" "$work/C/DATA.LZW")
[ -s "$work/C/DATA.LZW" ] || { echo "FAILED: tslzw wrote nothing" >&2; exit 1; }

for bin in tsfile tscommand tslzw; do
  count=${bin}_n
  printf '%-10s %3d shared objects (goal <= 25): %s\n' "$bin" "${!count}" \
    "$(tr '\n' ' ' <"$work/log.$bin/names")"
done
printf 'ratio[objects %s] = %d\n' tsfile "$tsfile_n" tscommand "$tscommand_n" tslzw "$tslzw_n"
