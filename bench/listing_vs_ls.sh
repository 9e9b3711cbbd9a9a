#!/usr/bin/env bash
# The file manager's start on a folder of N entries (default 100,000: half short 8.3 names,
# half long names that get aliases), run whole through the headless script (the start, the
# folder read, sorted and its first page drawn, the normal exit), against `ls -s` of the same
# folder (a sorted listing with each entry's size). The two take turns, the one going first
# changing from round to round; medians of ROUNDS rounds (default 5, at least 5). The listing
# is checked outside the timed runs: the program's state must hold every entry of the folder.
#
#   bench/listing_vs_ls.sh [TSFILE] [N] [ROUNDS]
#
# TSFILE defaults to build/tsfile (not built here). The last line is "ratio[listing] = R".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"
headless_setup 100000 "$@"
mkdir -p "$work/C/BIG"
echo "making $n entries..." >&2
(
  cd "$work/C/BIG"
  for ((i = 0; i < n; i++)); do
    if ((i % 2)); then printf 'F%07d.DAT\n' "$i"; else printf 'Report number %06d.txt\n' "$i"; fi
  done | xargs -d '\n' touch --
)
: >"$work/empty.txt"

# shellcheck disable=SC2317  # called through alternate's names
{
  listing_prepare() { :; }
  listing_ours() {
    (cd "$work/C/BIG" && "$tsfile" --headless --no-sound --script "$work/empty.txt" \
      --config "$work/none.ini" --drive "C=$work/C")
  }
  listing_check_ours() { :; }  # checked once below: writing the state takes time of its own
  listing_peer() { ls -s "$work/C/BIG" >"$work/ls.out"; }
  listing_check_peer() {
    # "total" and one line an entry.
    [ "$(wc -l <"$work/ls.out")" -eq $((n + 1)) ] ||
      { echo "FAILED: ls -s lists the wrong number of entries" >&2; exit 1; }
    rm -f "$work/ls.out"
  }
}

printf 'state %s\n' "$work/state.json" >"$work/state.txt"
(cd "$work/C/BIG" && "$tsfile" --headless --no-sound --script "$work/state.txt" \
  --config "$work/none.ini" --drive "C=$work/C") >/dev/null 2>&1 ||
  { echo "FAILED: tsfile did not start on the folder" >&2; exit 1; }
# Folder entries carry a leading mark ("." and ".." are listed as ".." and "...").
listed=$(python3 -c 'import json, sys
print(sum(not e.startswith(".") for e in json.load(open(sys.argv[1]))["entries"]))' \
  "$work/state.json")
[ "$listed" -eq "$n" ] || { echo "FAILED: tsfile lists $listed of the $n entries" >&2; exit 1; }

alternate listing "$rounds"
report "start, list and exit on $n entries" listing "ls -s" 1.0 "$rounds"
