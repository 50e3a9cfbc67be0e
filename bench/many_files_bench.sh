#!/usr/bin/env bash
# Many small files: the Linux stub against `lzsfx extract` on the same installer, side by
# side in one run for each count (payloads from bench/make_small_files.sh: 1,400, 18,000
# and 100,000 files unless COUNTS are given). The two take turns; the best wall and
# processor time of REPEATS runs each is kept. Reports figures only; it never fails on a time.
# Usage: bench/many_files_bench.sh BUILD_DIR [COUNT...]
#   BUILD_DIR: a host build with tools/lzsfx/lzsfx (its built-in Linux stub is used)
# REPEATS (default 5) tunes the run; the payloads are made in a scratch folder under
# TMPDIR (about 1 KB a file, 110 MB for 100,000) and removed at the end.
set -euo pipefail
build=$(realpath "${1:?usage: many_files_bench.sh BUILD_DIR [COUNT...]}")
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1400 18000 100000)
lzsfx=$build/tools/lzsfx/lzsfx
repeats=${REPEATS:-5}
here=$(dirname "$(realpath "$0")")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lzsfx-many-files-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=bench/extraction_timing.sh
source "$here/extraction_timing.sh"

printf "%-16s %21s   %21s   %13s\n" "" "stub (wall, cpu)" "lzsfx extract" "ratio"
for count in "${counts[@]}"; do
  "$here/make_small_files.sh" "$count" "$scratch/payload"
  "$lzsfx" create -q --target linux -o "$scratch/installer" "$scratch/payload" 2>/dev/null  # starts nothing
  bytes=$(du -sb "$scratch/payload" | cut -f1)
  rm -rf "$scratch/payload"
  side_by_side "$count files" "$(take_turns "$repeats" "stub_run $scratch/installer" "tool_extract $scratch/installer")" "$bytes"
done
