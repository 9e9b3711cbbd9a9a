#!/usr/bin/env bash
# Find File of the file manager, run whole through the headless script (start-up, the search
# over the drive, sorting and showing the results, the normal exit), against GNU find on the
# same tree of 100,000 files in 2,000 folders, in one run:
#   find -iname PATTERN -printf '%s %p\n'   the same walk with the sizes the results need
#   find -iname PATTERN                     the walk alone
# with two patterns: *.TXT (half the files) and F?????01.DAT (about 1 in 100). Every timing is
# the median of five rounds, the three taking turns (the one going first changing from round to
# round). The program's results are checked against find's (their count, from the state of an
# untimed run: writing the state takes time of its own). Prints the times and the ratios
# (tsfile / peer; below 1 means tsfile is faster), also with the program's own start and exit
# (a run of an empty script, timed beside them) taken off. The last lines are
# "ratio[find PATTERN] = R" (against find -printf) for bench/run_all.sh.
#
#   bench/find_file.sh [TSFILE]
#
# TSFILE defaults to build/tsfile; it is not built here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"
tsfile=$(realpath -m -- "${1:-$root/build/tsfile}")  # the runs start in another folder
runs=5
[ -x "$tsfile" ] || { echo "no tsfile at $tsfile (build the target tsfile first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive=$work/C
mkdir -p "$drive/TESSARON"
: >"$drive/TESSARON/TSFILE.EXE"

# 2,000 folders (40 of 50 subfolders), 50 files each: half short 8.3 names, half long names.
echo "making the tree..." >&2
for ((a = 0; a < 40; a++)); do
  for ((b = 0; b < 50; b++)); do
    dir=$drive/D$a/S$b
    mkdir -p "$dir"
    names=()
    for ((k = 0; k < 50; k++)); do
      i=$(((a * 50 + b) * 50 + k))
      if ((k % 2)); then
        printf -v name 'F%07d.DAT' "$i"
      else
        printf -v name 'Report number %05d.txt' "$i"
      fi
      names+=("$name")
    done
    (cd "$dir" && touch -- "${names[@]}")
  done
done

# Wall time of one run of a command, in microseconds; a run that fails ends the benchmark.
elapsed() {
  elapsed_us "$@"
  ((status == 0)) || { echo "FAILED: $* ended with status $status" >&2; exit 1; }
  echo "$us"
}

# The Find command typed into the program; with a second argument the state is written there
# afterwards (only for the check of the count, outside the timed runs).
find_file() {
  local pattern=$1 state=${2:-}
  printf 'key f\nkey Enter\ntype %s\nkey Enter\n' "$pattern" >"$work/script.txt"
  if [ -n "$state" ]; then printf 'state %s\n' "$state" >>"$work/script.txt"; fi
  (cd "$work" && "$tsfile" --headless --no-sound --script "$work/script.txt" \
    --config "$work/none.ini" --drive "C=$drive")
}
# The program's start and normal exit alone, for comparison.
start_only() {
  : >"$work/empty.txt"
  (cd "$work" && "$tsfile" --headless --no-sound --script "$work/empty.txt" \
    --config "$work/none.ini" --drive "C=$drive")
}
find_sizes() { find "$drive" -iname "$1" -printf '%s %p\n'; }
find_plain() { find "$drive" -iname "$1"; }

starts=()
for ((r = 0; r < runs; r++)); do starts+=("$(elapsed start_only)"); done
med_start=$(median "${starts[@]}")
awk -v t="$med_start" 'BEGIN { printf "tsfile start and exit alone: %.1f ms\n", t / 1000 }'

ratios=()
for pattern in '*.TXT' 'F?????01.DAT'; do
  ts_t=() sizes_t=() plain_t=()
  for ((r = 0; r < runs; r++)); do
    # The three in turn, starting one further on each round.
    for ((k = 0; k < 3; k++)); do
      case $(((r + k) % 3)) in
        0) ts_t+=("$(elapsed find_file "$pattern")") ;;
        1) sizes_t+=("$(elapsed find_sizes "$pattern")") ;;
        2) plain_t+=("$(elapsed find_plain "$pattern")") ;;
      esac
    done
  done
  med_ts=$(median "${ts_t[@]}")
  med_sizes=$(median "${sizes_t[@]}")
  med_plain=$(median "${plain_t[@]}")
  find_file "$pattern" "$work/state.json" >/dev/null 2>&1
  # One found path a line, each starting with its (escaped) backslash.
  found=$(grep -c '^ *"[\\]' "$work/state.json" || true)
  peer=$(find_plain "$pattern" | wc -l)
  [ "$found" -eq "$peer" ] ||
    { echo "FAILED: Find File found $found files of $pattern, find $peer" >&2; exit 1; }
  awk -v p="$pattern" -v f="$found" -v n="$peer" -v ts="$med_ts" -v s="$med_sizes" \
    -v pl="$med_plain" -v st="$med_start" 'BEGIN {
      printf "%-13s tsfile %8.1f ms (%s found)   find -printf %8.1f ms   find %8.1f ms (%d found)\n",
        p, ts / 1000, f, s / 1000, pl / 1000, n
      printf "%-13s ratio tsfile / find -printf %.2f   tsfile / find %.2f\n", "", ts / s, ts / pl
      printf "%-13s without the start and exit: / find -printf %.2f   / find %.2f\n", "",
        (ts - st) / s, (ts - st) / pl
    }'
  ratios+=("$(awk -v p="$pattern" -v ts="$med_ts" -v s="$med_sizes" \
    'BEGIN { printf "ratio[find %s] = %.2f", p, ts / s }')")
done
printf '%s\n' "${ratios[@]}"
