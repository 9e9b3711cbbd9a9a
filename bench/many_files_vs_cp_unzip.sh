#!/usr/bin/env bash
# Writing many files into one folder, side by side with the peer tools in one run:
#   COPY *.* of N small files into an empty folder       against  cp -r   (goal: 1.5)
#   PKUNZIP of an archive of N entries into an empty one  against  unzip   (goal: 1.2)
#   PKZIP of a folder of 1,000 text files                 against  zip -r  (goal: 1.0, the
#                                                          archive no larger than zip's)
# Every round runs both tools once each on fresh target folders, the one that goes first taking
# turns from round to round, so that a change in the machine's load falls on both. Every output
# of every round is checked against its source (the copies and the unpacked folders file by
# file; each archive by unpacking it with unzip): an output that is missing or differs stops
# the benchmark with status 1. Prints the median times and ratios (ours / peer).
#
#   bench/many_files_vs_cp_unzip.sh [TSCOMMAND] [N] [ROUNDS]
#
# TSCOMMAND defaults to build/tscommand (not built here); N to 10000; ROUNDS to 5 (at least 5).
# The last lines are "ratio[copy] = R", "ratio[unzip] = R", "ratio[zip] = R" and
# "ratio[zip size] = R" for bench/run_all.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tscommand=$(realpath -m -- "${1:-$root/build/tscommand}")
n=${2:-10000}
rounds=${3:-5}
texts_wanted=1000
[ -x "$tscommand" ] || { echo "no tscommand at $tscommand (build it first)" >&2; exit 1; }
((rounds >= 5)) || { echo "ROUNDS must be at least 5" >&2; exit 1; }
for tool in zip unzip bc; do
  command -v $tool >/dev/null || { echo "$tool not found (Debian package $tool)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/C/SRC" "$work/C/TEXT"
# N small files with 8.3 names, and a text corpus of 1,000 files for the packers (the licence
# and copyright texts, taken again from the start where there are fewer).
for ((i = 0; i < n; i++)); do printf 'file %d\n' "$i" >"$work/C/SRC/$(printf 'F%07d.TXT' "$i")"; done
mapfile -t texts < <(find /usr/share/common-licenses /usr/share/doc -type f \
  \( -name copyright -o -path '*/common-licenses/*' \) 2>/dev/null | LC_ALL=C sort)
((${#texts[@]} > 0)) || { echo "no text files under /usr/share/doc" >&2; exit 1; }
for ((i = 0; i < texts_wanted; i++)); do
  cp "${texts[i % ${#texts[@]}]}" "$work/C/TEXT/$(printf 'T%05d.TXT' "$i")"
done
(cd "$work/C/SRC" && zip -q -r "$work/C/MANY.ZIP" .)

ts() { "$tscommand" --drive "C=$work/C" /C "$1"; }
fresh() { rm -rf "$work/C/$1" "$work/PEER" "$work/CHECK"; mkdir -p "$work/C/$1" "$work/PEER"; }
# Fails the benchmark unless folder $2 holds exactly the files of folder $1, byte for byte.
same_tree() {
  diff -rq "$1" "$2" >"$work/diff.txt" 2>&1 && return 0
  echo "FAILED: $3: $2 differs from $1:" >&2
  head -5 "$work/diff.txt" >&2
  exit 1
}
# Fails the benchmark unless archive $1 unpacks to exactly the files of folder $2.
archive_holds() {
  rm -rf "$work/CHECK"
  mkdir -p "$work/CHECK"
  unzip -q "$1" -d "$work/CHECK" >/dev/null 2>&1 || { echo "FAILED: $3: $1 does not unpack" >&2; exit 1; }
  same_tree "$2" "$work/CHECK" "$3"
}

# Wall time of one run of a command, in microseconds; the command's status is kept in $status.
elapsed_us() {
  local t0 t1
  t0=$EPOCHREALTIME
  status=0
  "$@" >/dev/null 2>&1 || status=$?
  t1=$EPOCHREALTIME
  us=$((${t1/./} - ${t0/./}))
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One job NAME, run through the functions NAME_prepare (before each run, not timed),
# NAME_ours, NAME_peer and their checks NAME_check_ours and NAME_check_peer, the two sides
# taking turns going first. Leaves the medians in $ours_med and $peer_med.
job() {
  local name=$1
  local -a ours_t=() peer_t=()
  local r side
  for ((r = 0; r < rounds; r++)); do
    for side in ours peer; do
      if ((r % 2)); then side=$([ "$side" = ours ] && echo peer || echo ours); fi
      "${name}_prepare"
      elapsed_us "${name}_$side"
      ((status == 0)) || { echo "FAILED: $name: $side ended with status $status" >&2; exit 1; }
      "${name}_check_$side"
      if [ "$side" = ours ]; then ours_t+=("$us"); else peer_t+=("$us"); fi
    done
  done
  ours_med=$(median "${ours_t[@]}")
  peer_med=$(median "${peer_t[@]}")
}
declare -A ratios
report() {
  local what=$1 key=$2 peer_name=$3 goal=$4
  local ratio
  ratio=$(echo "scale=4; $ours_med / $peer_med" | bc -l)
  printf '%-34s ours %8.1f ms   %-6s %8.1f ms   ratio %5.2f  (goal %s; medians of %d)\n' \
    "$what" "$(echo "$ours_med / 1000" | bc -l)" "$peer_name" "$(echo "$peer_med / 1000" | bc -l)" \
    "$ratio" "$goal" "$rounds"
  ratios[$key]=$ratio
}

# The job functions are called through job's names.
# shellcheck disable=SC2317
{
  copy_prepare() { fresh DST; }
  copy_ours() { ts 'COPY C:\SRC\*.* C:\DST'; }
  copy_check_ours() { same_tree "$work/C/SRC" "$work/C/DST" COPY; }
  copy_peer() { cp -r "$work/C/SRC/." "$work/PEER"; }
  copy_check_peer() { same_tree "$work/C/SRC" "$work/PEER" "cp -r"; }

  unzip_prepare() { fresh OUT; }
  unzip_ours() { ts "PKUNZIP C:\\MANY.ZIP C:\\OUT\\"; }
  unzip_check_ours() { same_tree "$work/C/SRC" "$work/C/OUT" PKUNZIP; }
  unzip_peer() { unzip -q "$work/C/MANY.ZIP" -d "$work/PEER"; }
  unzip_check_peer() { same_tree "$work/C/SRC" "$work/PEER" unzip; }

  zip_prepare() { rm -f "$work/C/TEXT.ZIP" "$work/text.zip"; }
  zip_ours() { ts 'PKZIP C:\TEXT.ZIP C:\TEXT\*.*'; }
  zip_check_ours() {
    archive_holds "$work/C/TEXT.ZIP" "$work/C/TEXT" PKZIP
    ours_size=$(stat -c %s "$work/C/TEXT.ZIP")
  }
  zip_peer() { (cd "$work/C/TEXT" && zip -q -r "$work/text.zip" .); }
  zip_check_peer() {
    archive_holds "$work/text.zip" "$work/C/TEXT" "zip -r"
    peer_size=$(stat -c %s "$work/text.zip")
  }
}

ours_size=0 peer_size=0
job copy
report "COPY *.* of $n files" copy "cp -r" 1.5
job unzip
report "PKUNZIP of $n entries" unzip "unzip" 1.2
job zip
report "PKZIP of $texts_wanted text files" zip "zip -r" 1.0
printf 'archive sizes: ours %d bytes, zip -r %d bytes\n' "$ours_size" "$peer_size"
ratios[zip size]=$(echo "scale=4; $ours_size / $peer_size" | bc -l)

for key in copy unzip zip "zip size"; do printf 'ratio[%s] = %.2f\n' "$key" "${ratios[$key]}"; done
