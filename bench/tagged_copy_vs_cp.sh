#!/usr/bin/env bash
# A tagged Copy of N small files (default 2,000) through the file manager, run whole through
# the headless script (the start on the folder, Tag +, Copy into the root of another drive,
# the closing panel, the normal exit), against `cp` of the same files into an empty folder.
# The two take turns, the one going first changing from round to round; medians of ROUNDS
# rounds (default 5, at least 5). Every round's copies are compared with the sources file by
# file: a copy missing or different fails the benchmark with status 1.
#
#   bench/tagged_copy_vs_cp.sh [TSFILE] [N] [ROUNDS]
#
# TSFILE defaults to build/tsfile (not built here). The last line is "ratio[tagged copy] = R".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"
headless_setup 2000 "$@"
mkdir -p "$work/D"
for ((i = 0; i < n; i++)); do printf 'file %d\n' "$i" >"$work/D/$(printf 'F%07d.TXT' "$i")"; done
# Tag +, Copy, Continue, drive E: in the drive list (Esc, A, B, C, D, E), Enter Manually with
# the root, and a key for the closing panel once the copy is done.
{
  printf 'key +\nkey c\nkey Enter\n'
  printf 'key Down\n%.0s' 1 2 3 4 5
  printf 'key Enter\nclick 212 198\nkey Enter\nwait 10\nkey x\n'
} >"$work/copy.txt"

# shellcheck disable=SC2317  # called through alternate's names
{
  copy_prepare() { rm -rf "$work/E" "$work/PEER"; mkdir -p "$work/E" "$work/PEER"; }
  copy_ours() {
    (cd "$work/D" && "$tsfile" --headless --no-sound --script "$work/copy.txt" \
      --config "$work/none.ini" --drive "C=$work/C" --drive "D=$work/D" --drive "E=$work/E")
  }
  copy_check_ours() { same_tree "$work/D" "$work/E" "tagged Copy"; }
  copy_peer() { cp "$work/D/"* "$work/PEER/"; }
  copy_check_peer() { same_tree "$work/D" "$work/PEER" cp; }
}

alternate copy "$rounds"
report "tagged Copy of $n files (headless)" "tagged copy" "cp" 1.5 "$rounds"
