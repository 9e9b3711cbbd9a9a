# shellcheck shell=bash
# Helpers shared by the benchmarks that run tsfile in a real window under Xvfb (sourced, not
# run). The caller sets root and tsfile before window_setup.
# shellcheck disable=SC2154

# Ends the benchmark as skipped (status 0) unless Xvfb and xdotool are installed, and with
# status 1 unless $tsfile is built. Then makes the work folder $work with drive C: holding the
# program's folder and help file and a home folder, and on exit stops the processes in
# $ts_pid and $xvfb_pid and removes $work. Needs $root and $tsfile.
window_setup() {
  local tool
  for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
      exit 0
    fi
  done
  [ -x "$tsfile" ] || { echo "no $tsfile: build first" >&2; exit 1; }

  work=$(mktemp -d)
  xvfb_pid=""
  ts_pid=""
  trap window_cleanup EXIT
  mkdir -p "$work/C/TESSARON" "$work/home"
  : >"$work/C/TESSARON/TSFILE.EXE"
  cp "$root/data/THelp.fhw" "$work/C/TESSARON/"
}

window_cleanup() {
  if [ -n "$ts_pid" ]; then kill "$ts_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}

# Starts Xvfb on DISPLAY (":N") with a screen of GEOMETRY ("WxHxD") and waits up to 5 s for it
# to answer; sets xvfb_pid.
start_xvfb() {
  local display=$1 geometry=$2
  Xvfb "$display" -screen 0 "$geometry" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
  done
}
