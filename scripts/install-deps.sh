#!/usr/bin/env bash
# Installs the Debian packages that building and testing lzsfx need. Quick when they are
# all there already: apt is asked only for what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest libbenchmark-dev python3
  musl-dev tzdata  # the C library of the static Linux stub; the time zones its tests use
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 wine32:i386 xvfb xdotool x11-utils imagemagick
  clang libclang-rt-14-dev
  icoutils osslsigncode openssl lhasa
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package: the 32-bit stub, the product, runs under it.
dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
