#!/usr/bin/env bash
# Release packages: the Debian package of the Linux tool (the Windows stubs built in and
# beside it in /usr/lib/lzsfx) and a zip of the Windows tool (lzsfx.exe and the 32-bit
# stub of the win32 build), both in build/packages.
# Usage: scripts/package.sh     LZSFX_BUILD_ROOT=DIR builds in DIR/<preset> instead of build/<preset>
set -euo pipefail
cd "$(dirname "$0")/.."
builds=$(realpath -m "${LZSFX_BUILD_ROOT:-build}")
out=$(realpath -m build/packages)
mkdir -p "$out"
for preset in host win32; do
  cmake --preset "$preset" -B "$builds/$preset" >/dev/null
  # The package holds the tool, the stubs and the documents: only those are built.
  timeout 3600 cmake --build "$builds/$preset" -j "$(nproc)" --target lzsfx lzsfx-stub | tail -n 1
  cpack --config "$builds/$preset/CPackConfig.cmake" -B "$out" | grep -E "generated|Error" || true
done
rm -rf "$out/_CPack_Packages"
ls -l "$out"
