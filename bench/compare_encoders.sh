#!/usr/bin/env bash
# The encoder's figures, side by side in one run for each corpus folder given: jlha's -lh1-
# encoder (Debian libjlha-java, one JVM for all files, timed after a warm-up pass), the
# bench's greedy encoder and every level (lzhuf_bench --levels: processor time, one stream
# per file), then `lzsfx create` at -j1 and -j2 (wall and processor time, default level).
# Usage: bench/compare_encoders.sh BUILD_DIR CORPUS_DIR...
#   BUILD_DIR: a host build with bench/lzhuf_bench and tools/lzsfx/lzsfx (build/host)
#   corpora:   bench/make_corpus.sh DIR, and a folder of a few thousand small files, e.g.
#              mkdir py && tar -C /usr/lib -cf - --exclude='python3.11/config-*' --exclude=__pycache__ \
#                  --exclude='*.so' python3.11 python3/dist-packages | tar -C py -xf -
# REPEATS (default 3) sets the timed runs per file; the best is kept.
set -euo pipefail
build=$(realpath "${1:?usage: compare_encoders.sh BUILD_DIR CORPUS_DIR...}")
shift
repeats=${REPEATS:-3}
here=$(dirname "$(realpath "$0")")
jar=/usr/share/java/jlha.jar
scratch=$(mktemp -d /tmp/lzsfx-compare.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

seconds() {  # command... : prints "wall processor" in seconds
  /usr/bin/time -o "$scratch/time" -f '%e %U %S' "$@" >/dev/null 2>&1
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$scratch/time"
}

for corpus in "$@"; do
  echo "== $corpus"
  "$build/bench/lzhuf_bench" --levels "$corpus" "$repeats" | tee "$scratch/levels.txt"
  if [ -f "$jar" ]; then
    java -cp "$jar" "$here/JlhaLh1Bench.java" "$corpus" "$repeats" >"$scratch/jlha.txt"
    read -r _ _ _ _ bytes _ compressed _ cpu <"$scratch/jlha.txt"
    default=$(awk '/\(default\)/ { print $3 }' "$scratch/levels.txt")
    awk -v c="$compressed" -v b="$bytes" -v s="$cpu" -v d="$default" 'BEGIN {
      printf "jlha-lh1 %10d %6.2f%% %9s %9.1f   (the default level: %.2f%% smaller)\n",
             c, 100 * c / b, "", b / 1e6 / s, 100 * (1 - d / c) }'
  else
    echo "jlha-lh1: $jar missing (apt-get install libjlha-java)"
  fi
  for jobs in 1 2; do
    read -r wall cpu < <(seconds "$build/tools/lzsfx/lzsfx" create -q -j "$jobs" --target linux -o "$scratch/out" "$corpus")
    echo "create -j$jobs: $wall s wall, $cpu s processor"
  done
  echo
done
