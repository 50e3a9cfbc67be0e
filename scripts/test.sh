#!/usr/bin/env bash
# Runs every test: builds host, host-asan, win32 and win64; runs the native tests, the
# same tests again under the sanitizers, the Windows tests under wine (the 32-bit build's
# end-to-end tests with the product stub under wine's 32-bit loader, the 64-bit build's
# unit and end-to-end tests under wine64) with a private prefix and a virtual display, and
# a short run of every fuzz target (20 seconds each, scripts/fuzz.sh).
# Where the kernel cannot run 32-bit code, the 32-bit runs are skipped, and said so at the
# start and at the end.
# Usage: scripts/test.sh [preset...]   (default: all of them, fuzz last)
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(host host-asan win32 win64 fuzz)
jobs=$(nproc)
wants() { [[ " ${presets[*]} " == *" $1 "* ]]; }

# A Wine prefix of this run's own (one given in LZSFX_WINEPREFIX is used and left as it
# is), and a virtual display.
mkdir -p build
own_prefix=
if [ -z "${LZSFX_WINEPREFIX:-}" ]; then
  own_prefix=$(mktemp -d "$PWD/build/wineprefix.XXXXXX")
  export LZSFX_WINEPREFIX=$own_prefix
fi
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  WINEPREFIX=$LZSFX_WINEPREFIX timeout 60 wineserver -k 2>/dev/null || true
  [ -n "$own_prefix" ] && rm -rf "$own_prefix"
  true
}
trap cleanup EXIT
if { wants win32 || wants win64; } && [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
fi

# Whether the product can run here, asked once and told loudly.
not_run=
if wants win32 && ! reason=$(scripts/wine-run.sh --can-run); then
  not_run="NOT RUN: the end-to-end tests of the 32-bit stub, the product (win32: wine32_*, progress_window; ctest lists them as skipped): $reason"
  printf '\n\033[1;31m%s\033[0m\n\n' "$not_run"
fi

for preset in "${presets[@]}"; do
  if [ "$preset" = fuzz ]; then
    echo "== fuzz: every target briefly"
    scripts/fuzz.sh 20
    continue
  fi
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --test-dir "build/$preset" --output-on-failure -j "$jobs"
done

[ -n "$not_run" ] && printf '\n\033[1;31m%s\033[0m\n' "$not_run"
echo "all tests done in $(($(date +%s) - started)) s"
