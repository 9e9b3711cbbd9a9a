#!/usr/bin/env bash
# The link-swap races at full length: a copy onto, a copy from and a delete in a folder of the
# drive while a second thread swaps that folder for a link out of the drive
# (renameat2 RENAME_EXCHANGE in a loop), each race ATTEMPTS times (default 4,000) with an
# absolute and with a relative link, and a folder listed while it is swapped for one. Nothing
# outside the drive may be written, read into it or removed; the test stops at the first
# attempt that reaches outside. Exit status is the test's.
#   bench/link_swap_races.sh [TEST_DOS] [ATTEMPTS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
test_dos=${1:-$root/build/tests/test_dos}
attempts=${2:-4000}
[ -x "$test_dos" ] || { echo "no test binary at $test_dos (build the tests first)" >&2; exit 1; }
TS_RACE_ATTEMPTS=$attempts "$test_dos" \
  --gtest_filter='HostCallsTest.ALinkSwappedInOnTheWayNeverLeadsOutOfTheDrive:HostCallsTest.AFolderSwappedForALinkIsNeverListedOutsideTheDrive'
