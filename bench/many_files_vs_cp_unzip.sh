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
# JOBS (in the environment) picks some of the rows, e.g. JOBS="unzip zip"; all three by default.
# The lines "ratio[copy] = R", "ratio[unzip] = R", "ratio[zip] = R" and "ratio[zip size] = R"
# are for bench/run_all.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"
tscommand=$(realpath -m -- "${1:-$root/build/tscommand}")
n=${2:-10000}
rounds=${3:-5}
texts_wanted=1000
[ -x "$tscommand" ] || { echo "no tscommand at $tscommand (build it first)" >&2; exit 1; }
((rounds >= 5)) || { echo "ROUNDS must be at least 5" >&2; exit 1; }
for tool in zip unzip; do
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
# Fails the benchmark unless archive $1 unpacks to exactly the files of folder $2.
archive_holds() {
  rm -rf "$work/CHECK"
  mkdir -p "$work/CHECK"
  unzip -q "$1" -d "$work/CHECK" >/dev/null 2>&1 || { echo "FAILED: $3: $1 does not unpack" >&2; exit 1; }
  same_tree "$2" "$work/CHECK" "$3"
}

# The job functions are called through alternate's names.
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

jobs=" ${JOBS:-copy unzip zip} "
wanted() { [[ $jobs == *" $1 "* ]]; }
ours_size=0 peer_size=0
if wanted copy; then
  alternate copy "$rounds"
  report "COPY *.* of $n files" copy "cp -r" 1.5 "$rounds"
fi
if wanted unzip; then
  alternate unzip "$rounds"
  report "PKUNZIP of $n entries" unzip "unzip" 1.2 "$rounds"
fi
if wanted zip; then
  alternate zip "$rounds"
  report "PKZIP of $texts_wanted text files" zip "zip -r" 1.0 "$rounds"
  awk -v o="$ours_size" -v p="$peer_size" 'BEGIN {
    printf "archive sizes: ours %d bytes, zip -r %d bytes\nratio[zip size] = %.2f\n", o, p, o / p }'
fi
