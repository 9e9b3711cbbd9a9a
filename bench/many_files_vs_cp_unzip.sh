#!/usr/bin/env bash
# Writing many files into one folder, side by side with the peer tools in one run:
#   COPY *.* of N small files into an empty folder      against  cp -r   (goal: within 3x)
#   PKUNZIP of an archive of N entries into an empty one against unzip   (goal: within 2x)
#   PKZIP of a folder of text files                       against zip -r  (goal: within 1.2x)
# Each timing is the best of ROUNDS runs, the two tools taking turns on fresh target folders.
#
#   bench/many_files_vs_cp_unzip.sh [TSCOMMAND] [N] [ROUNDS]
#
# TSCOMMAND defaults to build/tscommand (not built here); N to 10000; ROUNDS to 3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tscommand=${1:-$root/build/tscommand}
n=${2:-10000}
rounds=${3:-3}
[ -x "$tscommand" ] || { echo "no tscommand at $tscommand (build it first)" >&2; exit 1; }
for tool in zip unzip; do
  command -v $tool >/dev/null || { echo "$tool not found (Debian package $tool)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/C/SRC" "$work/C/TEXT"
# N small files with 8.3 names, and a text corpus for the packers.
for ((i = 0; i < n; i++)); do printf 'file %d\n' "$i" >"$work/C/SRC/$(printf 'F%07d.TXT' "$i")"; done
mapfile -t texts < <(find /usr/share/common-licenses /usr/share/doc -type f \
  \( -name copyright -o -path '*/common-licenses/*' \) 2>/dev/null | LC_ALL=C sort | head -400)
i=0
for t in "${texts[@]}"; do cp "$t" "$work/C/TEXT/$(printf 'T%05d.TXT' "$i")"; i=$((i + 1)); done
(cd "$work/C/SRC" && zip -q -r "$work/C/MANY.ZIP" .)

now() { date +%s.%N; }
# Best time of a command over the rounds; `prepare` runs before each (not timed).
best() {
  local prepare=$1
  shift
  local b=""
  for ((r = 0; r < rounds; r++)); do
    eval "$prepare"
    local t0 t1
    t0=$(now)
    "$@" >/dev/null 2>&1
    t1=$(now)
    b=$(echo "$t1 - $t0" | bc -l | awk -v b="$b" '{ if (b == "" || $1 < b) print $1; else print b }')
  done
  echo "$b"
}
ts() { "$tscommand" --drive "C=$work/C" /C "$1"; }
compare() {
  local what=$1 ours=$2 peer=$3 peerName=$4 goal=$5
  printf '%-34s ours %8.3f s   %-6s %8.3f s   ratio %6.2f  (goal %s)\n' "$what" "$ours" \
    "$peerName" "$peer" "$(echo "$ours / $peer" | bc -l)" "$goal"
}

fresh() { rm -rf "$work/C/$1" "$work/$2"; mkdir -p "$work/C/$1"; }
copyOurs=$(best 'fresh DST PEER' ts 'COPY C:\SRC\*.* C:\DST')
copyPeer=$(best 'fresh DST PEER' cp -r "$work/C/SRC" "$work/PEER")
compare "COPY *.* of $n files" "$copyOurs" "$copyPeer" "cp -r" "3"

unzipOurs=$(best 'fresh OUT PEER' ts 'PKUNZIP C:\MANY.ZIP C:\OUT\')
unzipPeer=$(best 'fresh OUT PEER; mkdir -p "$work/PEER"' unzip -q "$work/C/MANY.ZIP" -d "$work/PEER")
compare "PKUNZIP of $n entries" "$unzipOurs" "$unzipPeer" "unzip" "2"

packed() { rm -f "$work/C/TEXT.ZIP" "$work/text.zip"; }
zipOurs=$(best packed ts 'PKZIP C:\TEXT.ZIP C:\TEXT\*.*')
zipPeer=$(best packed sh -c "cd '$work/C/TEXT' && zip -q -r '$work/text.zip' ." )
compare "PKZIP of ${#texts[@]} text files" "$zipOurs" "$zipPeer" "zip -r" "1.2"
ts 'PKZIP C:\TEXT.ZIP C:\TEXT\*.*' >/dev/null
(cd "$work/C/TEXT" && zip -q -r "$work/text.zip" .)
printf 'archive sizes: ours %d bytes, zip -r %d bytes\n' "$(stat -c %s "$work/C/TEXT.ZIP")" \
  "$(stat -c %s "$work/text.zip")"
