#!/usr/bin/env bash
# Makes a large mixed payload from what Debian packages install on the build machine:
# programs and libraries (the mingw-w64 and wine trees, shared libraries), documents and
# fonts, copied in sorted order from a fixed list of folders until SIZE_MB (default 1024)
# is reached. The same packages give the same payload. Not for the repository: make it in
# a scratch folder.
# Usage: bench/make_large_payload.sh DIRECTORY [SIZE_MB]
set -euo pipefail
out=${1:?usage: make_large_payload.sh DIRECTORY [SIZE_MB]}
limit=$(( ${2:-1024} * 1024 * 1024 ))
sources=(/usr/lib/x86_64-linux-gnu/wine /usr/share/wine /usr/lib/gcc/i686-w64-mingw32 /usr/share/doc
         /usr/share/fonts /usr/lib/python3 /usr/lib/gcc/x86_64-w64-mingw32 /usr/lib/x86_64-linux-gnu)
mkdir -p "$out"
total=0
while IFS= read -r -d '' file; do
  size=$(stat -c %s "$file")
  (( total + size <= limit )) || continue
  target="$out/${file#/}"
  mkdir -p "$(dirname "$target")"
  cp "$file" "$target"
  total=$(( total + size ))
  (( total < limit - 4096 )) || break
done < <(for folder in "${sources[@]}"; do [ -d "$folder" ] && find "$folder" -type f -print0 | LC_ALL=C sort -z; done)
echo "$total bytes in $(find "$out" -type f | wc -l) files"
