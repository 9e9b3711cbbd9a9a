# shellcheck shell=bash
# Helpers shared by the benchmark scripts (sourced, not run).

# Reads the arguments [TSFILE] [N] [ROUNDS] of a headless run of the file manager into tsfile, n
# (default $1) and rounds (default 5, at least 5), and makes the work folder $work, removed on
# exit, with the program's own folder on drive C:. Needs $root.
# shellcheck disable=SC2034  # n is for the caller
headless_setup() {
  local default_n=$1
  shift
  tsfile=$(realpath -m -- "${1:-$root/build/tsfile}")  # the runs start in another folder
  n=${2:-$default_n}
  rounds=${3:-5}
  [ -x "$tsfile" ] || { echo "no tsfile at $tsfile (build the target tsfile first)" >&2; exit 1; }
  ((rounds >= 5)) || { echo "ROUNDS must be at least 5" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/C/TESSARON"
  : >"$work/C/TESSARON/TSFILE.EXE"
}

# Wall time of one run of a command in microseconds, in $us; its exit status in $status. The
# command's output goes nowhere.
elapsed_us() {
  local t0 t1
  t0=$EPOCHREALTIME
  status=0
  "$@" >/dev/null 2>&1 || status=$?
  t1=$EPOCHREALTIME
  us=$((${t1/./} - ${t0/./}))
}

# The median of the numbers given (the upper middle one of an even count).
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }'; }

# Runs the job NAME ROUNDS times through the functions NAME_prepare (before each run, not
# timed), NAME_ours and NAME_peer, and their checks NAME_check_ours and NAME_check_peer (which
# end the benchmark with status 1 when an output is wrong), the two sides taking turns going
# first. A side that ends with a status other than 0 ends the benchmark too. Leaves the medians
# in microseconds in $ours_med and $peer_med.
alternate() {
  local name=$1 rounds=$2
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

# Prints one result line of the medians left by `alternate` and the machine-readable line
# "ratio[KEY] = R" that bench/run_all.sh reads.
report() {
  local what=$1 key=$2 peer_name=$3 goal=$4 rounds=$5
  awk -v w="$what" -v o="$ours_med" -v p="$peer_med" -v n="$peer_name" -v g="$goal" -v r="$rounds" \
    -v k="$key" 'BEGIN {
      printf "%-40s ours %9.1f ms   %-8s %9.1f ms   ratio %5.2f  (goal %s; medians of %d)\n",
        w, o / 1000, n, p / 1000, o / p, g, r
      printf "ratio[%s] = %.2f\n", k, o / p }'
}

# Fails the benchmark unless folder $2 holds exactly the files of folder $1, byte for byte ($3
# names the job).
same_tree() {
  local out
  out=$(diff -rq "$1" "$2" 2>&1) && return 0
  echo "FAILED: $3: $2 differs from $1:" >&2
  head -5 <<<"$out" >&2
  exit 1
}

# Runs one benchmark step, its whole output into $logs/NAME.log; a failure is told and sets
# failed=1. Needs $logs and $failed.
# shellcheck disable=SC2034,SC2154  # failed is for the caller, logs comes from it
run_logged() {
  local name=$1
  shift
  echo "running $name..." >&2
  if ! "$@" >"$logs/$name.log" 2>&1; then
    echo "  $name FAILED (see $logs/$name.log)" >&2
    failed=1
  fi
}
