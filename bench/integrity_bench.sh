#!/usr/bin/env bash
# What the integrity record costs at extraction, side by side in one run: one installer as
# `lzsfx create` builds it (with the record) and the same bytes cut before the record
# (identical catalog and streams, so the CRC checks are the only difference). The host stub
# unpacks each into a fresh private folder, and `lzsfx extract` into a fresh folder; the
# two installers take turns, and the best wall time of REPEATS runs each is kept.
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
chmod +x "$scratch/with" "$scratch/without"
"$lzsfx" list "$scratch/with" | grep -x "integrity record (CRC-32 of the catalog and of every entry)" >/dev/null
"$lzsfx" list "$scratch/without" | grep -x "no integrity record" >/dev/null
bytes=$(du -sb "$payload" | cut -f1)

# Seconds of wall time of one extraction; the folder it fills is emptied afterwards.
stub_run() {
  mkdir -m 700 "$scratch/tmp"
  local start=$EPOCHREALTIME
  TMPDIR=$scratch/tmp "$scratch/$1" </dev/null >/dev/null 2>&1 || { echo "the stub failed on $1" >&2; exit 1; }
  local end=$EPOCHREALTIME
  rm -rf "$scratch/tmp"
  echo "$start $end" | awk '{ printf "%.4f\n", $2 - $1 }'
}
tool_extract() {
  local start=$EPOCHREALTIME
  "$lzsfx" extract -q "$scratch/$1" -o "$scratch/out"
  local end=$EPOCHREALTIME
  rm -rf "$scratch/out"
  echo "$start $end" | awk '{ printf "%.4f\n", $2 - $1 }'
}
best() { sort -g | head -n1; }

printf "payload: %d files, %.1f MB; installer %.1f MB; %d runs each, taking turns, best kept\n" \
  "$((entries - 1))" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" \
  "$(awk -v b="$(stat -c %s "$scratch/with")" 'BEGIN { print b / 1e6 }')" "$repeats"
printf "%-16s %12s %12s %8s\n" "" "with record" "without" "ratio"
for runner in stub_run tool_extract; do
  $runner with >/dev/null  # warm the page cache
  $runner without >/dev/null
  : >"$scratch/with.times"
  : >"$scratch/without.times"
  for ((i = 0; i < repeats; i++)); do
    $runner with >>"$scratch/with.times"
    $runner without >>"$scratch/without.times"
  done
  with=$(best <"$scratch/with.times")
  without=$(best <"$scratch/without.times")
  label=$([ $runner = stub_run ] && echo "host stub" || echo "lzsfx extract")
  awk -v l="$label" -v a="$with" -v b="$without" -v n="$bytes" 'BEGIN {
    printf "%-16s %10.3f s %10.3f s %8.3f   (%.0f / %.0f MB/s)\n", l, a, b, a / b, n / 1e6 / a, n / 1e6 / b }'
done
