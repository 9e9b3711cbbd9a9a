#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those that are missing),
# then configures and builds into build/. Quiet when there is nothing to do.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libvterm-dev libadplug-dev libzip-dev libcups2-dev libpng-dev zlib1g-dev
  console-data nlohmann-json3-dev libcli11-dev libinih-dev googletest libgtest-dev libgmock-dev
  zip unzip ncompress clang libclang-rt-14-dev imagemagick libgif-dev
  xvfb xdotool openbox x11-utils
  desktop-file-utils appstream lintian dpkg-dev man-db file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=${TS_BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  # TS_CMAKE_ARGS: extra options of a first configuration (the sanitizer build of CI).
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TS_CMAKE_ARGS:-} >/dev/null
fi
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
if ! cmake --build "$build" -j"$jobs" >"$log" 2>&1; then
  cat "$log"
  rm -f "$log"
  exit 1
fi
# Warnings are worth seeing even on a good build.
grep -E 'warning:' "$log" || true
rm -f "$log"
