# shellcheck shell=bash disable=SC2154  # scratch and lzsfx are the sourcing script's
# Sourced by the extraction benchmarks: one timed run of an installer's own stub or of
# `lzsfx extract`, each into a fresh private folder that is emptied afterwards, and runs
# that take turns. Before sourcing, set `scratch` (a private folder) and `lzsfx` (the tool).

# "wall processor" seconds of command...; processor is user + system time.
timed() {
  local start end user system
  start=$EPOCHREALTIME
  /usr/bin/time -o "$scratch/time" -f '%U %S' "$@" </dev/null >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$EPOCHREALTIME
  read -r user system <"$scratch/time"
  awk -v a="$start" -v b="$end" -v u="$user" -v s="$system" 'BEGIN { printf "%.4f %.2f\n", b - a, u + s }'
}

# The installer $1 (a Linux one) unpacks itself into a private TMPDIR.
stub_run() {
  mkdir -m 700 "$scratch/tmp"
  TMPDIR=$scratch/tmp timed "$1"
  rm -rf "$scratch/tmp"
}

tool_extract() {
  timed "$lzsfx" extract -q "$1" -o "$scratch/out"
  rm -rf "$scratch/out"
}

# take_turns REPEATS "A..." "B...": after a warm-up run of each, A and B run in turn
# REPEATS times; prints "A-wall A-processor B-wall B-processor", the best of each.
take_turns() {
  local repeats=$1 a=$2 b=$3 i
  $a >/dev/null
  $b >/dev/null
  : >"$scratch/a.times"
  : >"$scratch/b.times"
  for ((i = 0; i < repeats; i++)); do
    $a >>"$scratch/a.times"
    $b >>"$scratch/b.times"
  done
  echo "$(best_of "$scratch/a.times") $(best_of "$scratch/b.times")"
}

# The least wall and the least processor time of a file of "wall processor" lines.
best_of() { awk 'NR == 1 || $1 < w { w = $1 } NR == 1 || $2 < p { p = $2 } END { print w, p }' "$1"; }

# side_by_side LABEL "A-wall A-processor B-wall B-processor" BYTES
side_by_side() {
  awk -v l="$1" -v n="$3" -v t="$2" 'BEGIN { split(t, f, " ");
    printf "%-16s %9.3f s %7.2f s   %9.3f s %7.2f s   %6.3f %6.3f   (%.0f / %.0f MB/s)\n",
           l, f[1], f[2], f[3], f[4], f[1] / f[3], f[2] / f[4], n / 1e6 / f[1], n / 1e6 / f[3] }'
}
