#!/usr/bin/env bash
# CPU time of the window back end: 10 s of the help viewer's pulsing marker (a marked wait)
# beside 10 s of the idle main screen, in one run of tsfile under Xvfb, at 640 x 480 and at
# 1280 x 960. The window is drawn in software (no GPU under Xvfb).
#   bench/window_marker_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-10}
tsfile=$build/tsfile
# shellcheck source=bench/window_lib.sh
. "$root/bench/window_lib.sh"
window_setup
ticks_per_second=$(getconf CLK_TCK)

# User + system CPU ticks of a process.
# shellcheck disable=SC2317
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# CPU of the process over the measuring time, as a percentage of one core.
measure() {
  local before after
  before=$(cpu_ticks "$ts_pid")
  sleep "$seconds"
  after=$(cpu_ticks "$ts_pid")
  awk -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

# Window pixel of screen pixel (x, y) at a whole multiple k of 640 x 480.
window_x() { echo $(( $1 * $3 + $3 / 2 )); }
window_y() { echo $(( (2 * $2 + 1) * 480 * $3 / 700 )); }

run_at_scale() {
  local k=$1 display=$2 win
  # A screen where the window of k times 640 x 480 is the largest that fits.
  start_xvfb ":$display" "$((640 * k + 40))x$((480 * k + 80))x24"
  DISPLAY=":$display" HOME="$work/home" SDL_RENDER_DRIVER=software \
    "$tsfile" --drive "C=$work/C" --config "$work/none.ini" --no-sound >/dev/null 2>&1 &
  ts_pid=$!
  win=$(DISPLAY=":$display" timeout 10 xdotool search --sync --onlyvisible --name Tessaron | head -1)
  sleep 2  # start-up drawn and settled
  local idle marked
  idle=$(measure)
  # The help button, then the file list as the subject: its topic waits with the marker.
  DISPLAY=":$display" xdotool mousemove --window "$win" "$(window_x 496 66 "$k")" \
    "$(window_y 496 66 "$k")" click 1
  sleep 0.5
  DISPLAY=":$display" xdotool mousemove --window "$win" "$(window_x 200 150 "$k")" \
    "$(window_y 200 150 "$k")" click 1
  sleep 1
  marked=$(measure)
  printf '%4d x %-4d  idle %5s%%  marked wait %5s%% of a core\n' $((640 * k)) $((480 * k)) \
    "$idle" "$marked"
  kill "$ts_pid" 2>/dev/null || true
  wait "$ts_pid" 2>/dev/null || true
  ts_pid=""
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

echo "tsfile window, ${seconds} s each, CPU of the tsfile process:"
run_at_scale 1 97
run_at_scale 2 98
