#!/usr/bin/env bash
# The Windows stubs' decoding under wine, side by side in one run: the same payload as a
# 32-bit and as a 64-bit installer, each unpacking itself (no program to start) on a
# virtual display with a private wine prefix. Processor time (user + system) of the wine
# process, the two taking turns, best of REPEATS; "net" takes off the time of the same
# stub with an empty payload, which is wine's start and end. Reports figures only.
# Usage: bench/wine_decode_bench.sh BUILD_DIR [PAYLOAD_DIR]
#   BUILD_DIR:   a host build whose lzsfx carries both Windows stubs (build/host)
#   PAYLOAD_DIR: default bench/make_corpus.sh's corpus, COPIES (7, about 25 MB) times over
# REPEATS (default 5), DISPLAY_NUMBER (default 187) tune the run. A machine that cannot
# run 32-bit code says so on the 32-bit row.
set -euo pipefail
build=$(realpath "${1:?usage: wine_decode_bench.sh BUILD_DIR [PAYLOAD_DIR]}")
lzsfx=$build/tools/lzsfx/lzsfx
repeats=${REPEATS:-5}
copies=${COPIES:-7}
here=$(dirname "$(realpath "$0")")
scratch=$(mktemp -d /tmp/lzsfx-wine-bench.XXXXXX)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY=:${DISPLAY_NUMBER:-187}
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
# The 64-bit server serves both loaders; Debian's wineserver script picks the 32-bit one.
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
Xvfb "$DISPLAY" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap '"$wineserver" -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT

if [ $# -ge 2 ]; then
  payload=$(realpath "$2")
else
  "$here/make_corpus.sh" "$scratch/corpus" >/dev/null
  payload=$scratch/payload
  mkdir "$payload"
  for ((i = 1; i <= copies; i++)); do cp -r "$scratch/corpus" "$payload/copy$i"; done
fi
mkdir "$scratch/empty"
printf 'x' >"$scratch/empty/x"
for target in windows windows64; do
  "$lzsfx" create -q --target $target -o "$scratch/$target.exe" "$payload" 2>/dev/null  # starts nothing
  "$lzsfx" create -q --target $target -o "$scratch/$target-empty.exe" "$scratch/empty" 2>/dev/null
done
timeout 300 "$wine64" wineboot --init >/dev/null 2>&1
"$wineserver" -p || true  # kept running, so that no run pays its start

# Processor seconds of one run of installer $2 under wine loader $1; the files go to
# wine's temporary folder and are replaced on the next run.
run() {
  /usr/bin/time -o "$scratch/time" -f '%U %S' timeout 300 "$1" "$2" </dev/null >/dev/null 2>&1 || return 1
  awk '{ printf "%.3f\n", $1 + $2 }' "$scratch/time"
}
best() { sort -g "$1" | head -n1; }

bytes=$(du -sb "$payload" | cut -f1)
printf "payload %.1f MB; best of %d runs each, taking turns\n" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$repeats"
for loader in wine "$wine64"; do run "$loader" "$scratch/windows-empty.exe" >/dev/null || true; done
: >"$scratch/32"; : >"$scratch/32-empty"; : >"$scratch/64"; : >"$scratch/64-empty"
runs32=yes
for ((i = 0; i < repeats; i++)); do
  if [ $runs32 = yes ]; then
    run wine "$scratch/windows.exe" >>"$scratch/32" && run wine "$scratch/windows-empty.exe" >>"$scratch/32-empty" ||
      runs32=no
  fi
  run "$wine64" "$scratch/windows64.exe" >>"$scratch/64"
  run "$wine64" "$scratch/windows64-empty.exe" >>"$scratch/64-empty"
done
printf "%-14s %10s %10s\n" "" "cpu" "net"
for bits in 64 32; do
  if [ $bits = 32 ] && [ $runs32 = no ]; then
    echo "win32: NOT RUN: this machine cannot run the 32-bit stub under wine (no 32-bit code here)"
    continue
  fi
  awk -v l="win$bits" -v a="$(best "$scratch/$bits")" -v e="$(best "$scratch/$bits-empty")" \
    'BEGIN { printf "%-14s %8.3f s %8.3f s\n", l, a, a - e }'
done
if [ $runs32 = yes ]; then
  awk -v a="$(best "$scratch/32")" -v b="$(best "$scratch/64")" -v c="$(best "$scratch/32-empty")" -v d="$(best "$scratch/64-empty")" \
    'BEGIN { printf "%-14s %8.3f   %8.3f\n", "win32 / win64", a / b, (a - c) / (b - d) }'
fi
