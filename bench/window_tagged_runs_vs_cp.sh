#!/usr/bin/env bash
# Tagged runs in a real window (tsfile under Xvfb) beside the shell's tools on the same files:
# a tagged Copy of N small files to another drive beside `cp -r`, a tagged Move within the
# drive beside `mv`, and a tagged Delete beside `rm`. Each round makes fresh files; the rounds
# of the two sides alternate, every output is checked (contents for Copy and Move, nothing
# left for Delete), and the medians are reported. The program's time runs from the key that
# starts the run to the moment its last file is in place (or gone), found by polling every
# 2 ms, so it includes up to one poll and the key's delivery.
#   bench/window_tagged_runs_vs_cp.sh [BUILD_DIR] [FILES] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
files=${2:-2000}
rounds=${3:-5}
tsfile=$build/tsfile
# shellcheck source=bench/window_lib.sh
. "$root/bench/window_lib.sh"
window_setup
display=:94
start_xvfb "$display" 1280x1024x24

now_ns() { date +%s%N; }
ms_since() { echo $((($(now_ns) - $1) / 1000000)); }

# N files of 200 to 4000 bytes, F0001.TXT ..., in a fresh folder; a copy to check against.
make_files() {
  local dir=$1
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && for i in $(seq -f %04g "$files"); do
    head -c $((200 + 10#$i * 37 % 3800)) /dev/urandom >"F$i.TXT"
  done)
}

# How many of the files F*.TXT a folder holds.
count() { find "$1" -maxdepth 1 -name 'F[0-9]*.TXT' 2>/dev/null | wc -l; }

wait_for_count() {
  local dir=$1 want=$2
  local deadline=$(($(date +%s) + 600))
  while [ "$(count "$dir")" -ne "$want" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for $dir" >&2; exit 1; }
    kill -0 "$ts_pid" 2>/dev/null || { echo "tsfile ended: $(cat "$work/err")" >&2; exit 1; }
    sleep 0.002
  done
}

# Keys to the focused window, one at a time, each given time to open what it opens.
key() {
  for k in "$@"; do
    DISPLAY=$display xdotool key "$k"
    sleep 0.2
  done
}

# Starts tsfile in the window on drive D: (folder D) with E: beside it; sets win.
win=""
start_tsfile() {
  (cd "$work/D" && DISPLAY=$display HOME="$work/home" SDL_RENDER_DRIVER=software \
    exec "$tsfile" --drive "C=$work/C" --drive "D=$work/D" --drive "E=$work/E" \
    --config "$work/none.ini" --no-sound >/dev/null 2>"$work/err") &
  ts_pid=$!
  win=$(DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --pid "$ts_pid" | head -1)
  DISPLAY=$display xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 1  # start-up drawn and the list read
}

stop_tsfile() {
  kill "$ts_pid" 2>/dev/null || true
  wait "$ts_pid" 2>/dev/null || true
  ts_pid=""
}

# Enter, the key that starts the run, then waits until folder DIR holds all the files; prints
# the milliseconds between and fails unless DIR holds exactly $work/expected (WHAT names the run).
timed_run_into() {
  local what=$1 dir=$2 start ms
  start=$(now_ns)
  DISPLAY=$display xdotool key Return
  wait_for_count "$dir" "$files"
  ms=$(ms_since "$start")
  diff -r "$work/expected" "$dir" >/dev/null || { echo "$what: wrong output" >&2; exit 1; }
  echo "$ms"
}

# One round of the program: prepare, start, tag all, and time the run. Prints milliseconds.
ours() {
  local what=$1 start ms
  rm -rf "$work/D" "$work/E" && mkdir -p "$work/E"
  make_files "$work/D"
  cp -a "$work/D" "$work/expected"
  [ "$what" = move ] && mkdir "$work/D/SUB"
  start_tsfile
  key plus
  case $what in
    copy)
      # Copy, Continue, drive E: (sixth in the list), the automatic path, Accept the root.
      key c Return Down Down Down Down Down Return x
      sleep 1
      ms=$(timed_run_into copy "$work/E")
      ;;
    move)
      # Move into a folder of the same drive (D:, fifth in the list): every file is renamed.
      # The cursor leaves the folder's entry first (a move starts from a file).
      key Down m Return Down Down Down Down Return x
      sleep 1
      # The picker lists D:\ and D:\SUB: the second entry.
      key Down
      sleep 0.3
      ms=$(timed_run_into move "$work/D/SUB")
      [ "$(count "$work/D")" -eq 0 ] || { echo "move: sources left" >&2; exit 1; }
      ;;
    delete)
      # The Delete key, then Continue.
      key d
      sleep 0.5
      start=$(now_ns)
      DISPLAY=$display xdotool key Return
      wait_for_count "$work/D" 0
      ms=$(ms_since "$start")
      ;;
  esac
  stop_tsfile
  rm -rf "$work/expected"
  echo "$ms"
}

# One round of the peer on fresh files of the same kind. Prints milliseconds.
peer() {
  local what=$1 start ms
  rm -rf "$work/D" "$work/E" && mkdir -p "$work/E"
  make_files "$work/D"
  cp -a "$work/D" "$work/expected"
  case $what in
    copy)
      start=$(now_ns)
      cp -r "$work/D/." "$work/E/"
      ms=$(ms_since "$start")
      diff -r "$work/expected" "$work/E" >/dev/null || { echo "cp: wrong output" >&2; exit 1; }
      ;;
    move)
      mkdir "$work/D/SUB"
      start=$(now_ns)
      (cd "$work/D" && mv F*.TXT SUB/)
      ms=$(ms_since "$start")
      diff -r "$work/expected" "$work/D/SUB" >/dev/null || { echo "mv: wrong output" >&2; exit 1; }
      ;;
    delete)
      start=$(now_ns)
      (cd "$work/D" && rm F*.TXT)
      ms=$(ms_since "$start")
      [ "$(count "$work/D")" -eq 0 ] || { echo "rm: files left" >&2; exit 1; }
      ;;
  esac
  rm -rf "$work/expected"
  echo "$ms"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%s small files, %s alternating rounds each, medians (ms):\n' "$files" "$rounds"
for what in ${WHAT:-copy move delete}; do
  case $what in copy) peer_name="cp -r" ;; move) peer_name="mv" ;; delete) peer_name="rm" ;; esac
  : >"$work/ours.txt"
  : >"$work/peer.txt"
  for _ in $(seq "$rounds"); do
    ours "$what" >>"$work/ours.txt"
    peer "$what" >>"$work/peer.txt"
  done
  o=$(median <"$work/ours.txt")
  p=$(median <"$work/peer.txt")
  awk -v w="$what" -v n="$peer_name" -v o="$o" -v p="$p" -v ro="$(tr '\n' ' ' <"$work/ours.txt")" \
    'BEGIN { printf "  tagged %-6s %7d   %-6s %6d   ratio %5.1f   (ours: %s)\n", w, o, n, p, \
             (p > 0 ? o / p : 0), ro }'
done
