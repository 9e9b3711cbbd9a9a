#!/usr/bin/env bash
# Compares tslzw with the classic LZW compressor `compress -b 14` (Debian package ncompress)
# on text, binary and random corpora, in one run: throughput in both directions as a ratio
# (tslzw / compress; above 1 means tslzw is faster) and the compressed sizes.
#
#   bench/lzw_vs_compress.sh [TSLZW] [MEGABYTES]
#
# TSLZW defaults to build/tslzw; it is not built here. Each corpus is MEGABYTES (default 4)
# large; every timing is the best of seven runs, the two tools taking turns. Both read and
# write files in the same temporary folder (paths without blanks: the tool path must have none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tslzw=${1:-$root/build/tslzw}
mb=${2:-4}
runs=7
[ -x "$tslzw" ] || { echo "no tslzw at $tslzw (build the target tslzw first)" >&2; exit 1; }
command -v compress >/dev/null || { echo "compress not found (Debian package ncompress)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bytes=$((mb * 1024 * 1024))

# Text: licence and copyright texts; binary: the programs in /usr/bin; random: /dev/urandom.
# Each is cut to the same size (the first two repeat their files when they are short).
fill() {
  local out=$1
  shift
  : >"$out"
  while [ "$(stat -c %s "$out")" -lt "$bytes" ]; do
    cat "$@" >>"$out" 2>/dev/null || true
  done
  truncate -s "$bytes" "$out"
}
mapfile -t texts < <(find /usr/share/common-licenses /usr/share/doc -type f \
  \( -name copyright -o -path '*/common-licenses/*' \) 2>/dev/null | LC_ALL=C sort)
mapfile -t bins < <(find /usr/bin -maxdepth 1 -type f -size +100k 2>/dev/null | LC_ALL=C sort)
fill "$work/text" "${texts[@]}"
fill "$work/binary" "${bins[@]}"
head -c "$bytes" /dev/urandom >"$work/random"

# Wall time of one run of a command, in microseconds.
elapsed() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$@" >/dev/null
  t1=$EPOCHREALTIME
  echo $((${t1/./} - ${t0/./}))
}
# Best times of two commands over $runs rounds, the two run alternately so that a change in the
# machine's load falls on both: prints "US1 US2". Each command's output file (OUT1, OUT2) is
# removed before it runs, so that neither pays for replacing an old one.
best_pair() {
  local a=$1 outa=$2 b=$3 outb=$4 besta='' bestb='' t i
  for ((i = 0; i < runs; i++)); do
    rm -f "$outa"
    # shellcheck disable=SC2086  # the command line is split into its words on purpose
    t=$(elapsed $a)
    if [ -z "$besta" ] || [ "$t" -lt "$besta" ]; then besta=$t; fi
    rm -f "$outb"
    # shellcheck disable=SC2086
    t=$(elapsed $b)
    if [ -z "$bestb" ] || [ "$t" -lt "$bestb" ]; then bestb=$t; fi
  done
  echo "$besta $bestb"
}
# shellcheck disable=SC2317  # called through best_pair's command lines
compress_c() { compress -b 14 -c "$1" >"$2" || [ $? -eq 2 ]; }  # 2: the file grew
# shellcheck disable=SC2317
compress_d() { compress -d -c "$1" >"$2"; }

printf '%-8s %10s %12s %12s %10s %10s %10s %10s %8s %8s\n' corpus bytes tslzw.size compress.size \
  tslzw.c compress.c tslzw.d compress.d ratio.c ratio.d
printf '%-8s %10s %12s %12s %10s %10s %10s %10s %8s %8s\n' "" "" "" "" MB/s MB/s MB/s MB/s "" ""
status=0
for corpus in text binary random; do
  src=$work/$corpus
  read -r tc cc < <(best_pair "$tslzw $src $src.lzw" "$src.lzw" "compress_c $src $src.Z" "$src.Z")
  read -r td cd < <(best_pair "$tslzw -d $src.lzw $src.out" "$src.out" \
    "compress_d $src.Z $src.zout" "$src.zout")
  cmp -s "$src" "$src.out" || { echo "tslzw round trip of $corpus differs" >&2; status=1; }
  cmp -s "$src" "$src.zout" || { echo "compress round trip of $corpus differs" >&2; status=1; }
  awk -v n="$corpus" -v b="$bytes" -v ls="$(stat -c %s "$src.lzw")" -v zs="$(stat -c %s "$src.Z")" \
    -v tc="$tc" -v cc="$cc" -v td="$td" -v cd="$cd" 'BEGIN {
      printf "%-8s %10d %12d %12d %10.1f %10.1f %10.1f %10.1f %8.2f %8.2f\n", n, b, ls, zs,
        b / tc, b / cc, b / td, b / cd, cc / tc, cd / td }'
done
exit $status
