#!/usr/bin/env bash
# The builder against jlha on whole payloads, side by side in one run for each folder given:
# jlha's -lh1- encoder (Debian libjlha-java, one JVM for all files, its processor time
# after a warm-up pass, reading the files not counted), then `lzsfx create` at the default
# level with -j 1 and -j 2 (the whole process: reading, compressing, writing). Ratios: the
# processor time of create -j1 to jlha's, and the wall time of -j2 to -j1's. Figures only.
# Usage: bench/builder_bench.sh BUILD_DIR FOLDER...
#   BUILD_DIR: a host build with tools/lzsfx/lzsfx
#   folders:   e.g. bench/make_large_payload.sh DIR (1 GiB), bench/make_small_files.sh 100000 DIR
# REPEATS (default 3) sets the runs of each; the best is kept. JAVA_HEAP (default 4g) must
# hold the largest payload.
set -euo pipefail
build=$(realpath "${1:?usage: builder_bench.sh BUILD_DIR FOLDER...}")
shift
repeats=${REPEATS:-3}
here=$(dirname "$(realpath "$0")")
jar=/usr/share/java/jlha.jar
[ -f "$jar" ] || { echo "builder_bench: $jar missing (apt-get install libjlha-java)" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lzsfx-builder-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# "wall processor" seconds, the best of repeats runs of create with options...; each run
# writes a new installer (one that is there already is read first).
best_create() {
  for ((i = 0; i < repeats; i++)); do
    rm -f "$scratch/out"
    /usr/bin/time -o "$scratch/time" -f '%e %U %S' "$build/tools/lzsfx/lzsfx" create -q --target linux \
      -o "$scratch/out" "$@" >/dev/null 2>&1 || { echo "failed: create $*" >&2; exit 1; }
    awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$scratch/time"
  done | awk 'NR == 1 || $1 < w { w = $1 } NR == 1 || $2 < p { p = $2 } END { print w, p }'
}

printf "%-28s %10s %12s %14s %14s %9s %9s\n" "payload" "MB" "jlha cpu" "create -j1" "create -j2" "j1/jlha" "j2/j1"
for folder in "$@"; do
  java -Xmx"${JAVA_HEAP:-4g}" -cp "$jar" "$here/JlhaLh1Bench.java" "$folder" "$repeats" >"$scratch/jlha.txt"
  read -r _ _ files _ bytes _ _ _ jlha <"$scratch/jlha.txt"
  read -r wall1 cpu1 < <(best_create -j 1 "$folder")
  read -r wall2 cpu2 < <(best_create -j 2 "$folder")
  awk -v n="$(basename "$folder") ($files files)" -v b="$bytes" -v j="$jlha" -v w1="$wall1" -v c1="$cpu1" \
      -v w2="$wall2" -v c2="$cpu2" 'BEGIN {
    printf "%-28s %10.1f %10.2f s %5.2f/%5.2f s %5.2f/%5.2f s %9.3f %9.3f\n",
           n, b / 1e6, j, w1, c1, w2, c2, c1 / j, w2 / w1 }'
done
echo "(create: wall/processor seconds; jlha: the encoder's processor seconds)"
