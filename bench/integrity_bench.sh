#!/usr/bin/env bash
# What the integrity record costs at extraction, side by side in one run: one installer as
# `lzsfx create` builds it (with the record) and the same bytes cut before the record, its
# announcement taken back (identical catalog and streams, so the CRC checks are the only
# difference: without a record no CRC is taken). The host stub unpacks each into a fresh
# private folder, and `lzsfx extract` into a fresh folder; the two installers take turns,
# and the best wall and processor time of REPEATS runs each is kept.
# Reports figures only; it never fails on a time.
# Usage: bench/integrity_bench.sh BUILD_DIR [CORPUS_DIR]
#   BUILD_DIR:  a host build with tools/lzsfx/lzsfx (its built-in Linux stub is used)
#   CORPUS_DIR: the payload (default: bench/make_corpus.sh's corpus, COPIES times over)
# REPEATS (default 7) and COPIES (default 12, about 43 MB) tune the run.
set -euo pipefail
build=$(realpath "${1:?usage: integrity_bench.sh BUILD_DIR [CORPUS_DIR]}")
lzsfx=$build/tools/lzsfx/lzsfx
repeats=${REPEATS:-7}
copies=${COPIES:-12}
here=$(dirname "$(realpath "$0")")
scratch=$(mktemp -d /tmp/lzsfx-integrity-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=bench/extraction_timing.sh
source "$here/extraction_timing.sh"

if [ $# -ge 2 ]; then
  payload=$(realpath "$2")
else
  "$here/make_corpus.sh" "$scratch/corpus" >/dev/null
  payload=$scratch/payload
  mkdir "$payload"
  for ((i = 1; i <= copies; i++)); do cp -r "$scratch/corpus" "$payload/copy$i"; done
fi

"$lzsfx" create -q --target linux -o "$scratch/with" "$payload" 2>/dev/null  # warns that nothing starts
read -r entries < <("$lzsfx" list "$scratch/with" | sed -n 's/.*, \([0-9]*\) entries.*/\1/p')
record_size=$((24 + 4 * entries))  # header, one CRC per entry, its own CRC
head -c $(($(stat -c %s "$scratch/with") - record_size)) "$scratch/with" >"$scratch/without"
# The stub copy announces the record (docs/announced-features.md): without it the cut
# installer would be a damaged one. The announcement's bit is taken back.
features=$(readelf -SW "$scratch/without" | sed -n 's/.*\.lzsfx_features *PROGBITS *[0-9a-f]* \([0-9a-f]*\) .*/\1/p')
mask=$(dd if="$scratch/without" bs=1 skip=$((16#$features)) count=8 2>/dev/null)
printf '%08X' $((16#$mask & ~1)) | dd of="$scratch/without" bs=1 seek=$((16#$features)) conv=notrunc 2>/dev/null
chmod +x "$scratch/with" "$scratch/without"
"$lzsfx" list "$scratch/with" | grep -x "integrity record (CRC-32 of the catalog and of every entry)" >/dev/null
"$lzsfx" list "$scratch/without" | grep -x "no integrity record" >/dev/null
bytes=$(du -sb "$payload" | cut -f1)

printf "payload: %d files, %.1f MB; installer %.1f MB; %d runs each, taking turns, best kept\n" \
  "$((entries - 1))" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" \
  "$(awk -v b="$(stat -c %s "$scratch/with")" 'BEGIN { print b / 1e6 }')" "$repeats"
printf "%-16s %21s   %21s   %13s\n" "" "with record (wall, cpu)" "without" "ratio"
side_by_side "host stub" "$(take_turns "$repeats" "stub_run $scratch/with" "stub_run $scratch/without")" "$bytes"
side_by_side "lzsfx extract" "$(take_turns "$repeats" "tool_extract $scratch/with" "tool_extract $scratch/without")" "$bytes"
