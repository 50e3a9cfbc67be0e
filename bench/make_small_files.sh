#!/usr/bin/env bash
# Makes a payload of COUNT small files (60 to 2,000 bytes of text each, compressible as
# sources and documents are), 100 to a folder in folders of 100 folders, the same bytes
# on every run.
# Usage: bench/make_small_files.sh COUNT DIRECTORY
set -euo pipefail
count=${1:?usage: make_small_files.sh COUNT DIRECTORY}
out=${2:?usage: make_small_files.sh COUNT DIRECTORY}
mkdir -p "$out"
awk -v count="$count" -v out="$out" 'BEGIN {
  split("the of and to in is for on that with as by it from at this be are or an was file " \
        "data value return int const void struct if else while size name path text error", words, " ")
  nwords = length(words)
  seed = 12345
  for (i = 0; i < count; i++) {
    folder = sprintf("%s/d%02d/d%02d", out, int(i / 10000), int(i / 100) % 100)
    if (i % 100 == 0) system("mkdir -p " folder)
    file = sprintf("%s/f%05d.txt", folder, i)
    seed = (seed * 1103515245 + 12345) % 2147483648
    size = 60 + seed % 1940
    line = ""
    written = 0
    while (written < size) {
      seed = (seed * 1103515245 + 12345) % 2147483648
      word = words[1 + int(seed / 65536) % nwords]
      if (length(line) + length(word) > 70) { printf "%s\n", line > file; written += length(line) + 1; line = "" }
      line = line (line == "" ? "" : " ") word
    }
    close(file)
  }
}'
