#!/usr/bin/env bash
# Checks what the stub program was linked from, by its link map (the .map beside it):
# no member of the C++ library (libstdc++, libsupc++) and none of the unwinder (libgcc_eh)
# may be in it. The stub's libraries are built without exceptions, its operator new and
# the C++ library's failure hooks are its own: a member of those archives in the link
# means some code reached for the C++ run-time again, which brings tens of kilobytes.
# A Linux stub must moreover be linked statically (no program interpreter), so that it runs
# whatever C library the system has. Prints the archive members that were linked and why,
# and the stub's size.
# With a second argument, the folder of musl's start files and C library, the Linux stub
# must have been linked against musl alone: every start file and C library archive that
# the map names lies in that folder, so no object of glibc (or any other C library) is in
# it. The bytes of code and data are then also shown by where they come from.
# Usage: check_stub_link_map.sh STUB.EXE [MUSL_LIBRARY_DIR]   (exit 77, a skip, when there
# is no stub yet)
source "$(dirname "$0")/../lib/prologue.sh"
stub=${1:-}
musl_dir=${2:-}
map=${stub%.exe}.map
if [ -z "$stub" ] || [ ! -f "$stub" ] || [ ! -f "$map" ]; then
  skip "check_stub_link_map: no stub or link map built yet"
fi

# The map's first part lists each archive member that was linked, on one line or two,
# followed by the file and the symbol that needed it.
members=$(awk '/^Archive member included/ {on = 1; next}
               /^(Discarded input sections|Allocating common symbols|Memory Configuration)/ {on = 0}
               on' "$map" | awk '/^[^ ]/ {if (line != "") print line; line = $0; next}
                                 {line = line " " $0} END {if (line != "") print line}')
echo "$members" | sed 's/  */ /g; s#[^ ]*/##; s# [^ ]*/# #'
echo "stub: $(stat -c %s "$stub") bytes"

# A static C library (the Linux stub) brings the unwinder for its own stdio clean-up; that
# one stays, as long as nothing of ours asks for it.
forbidden=$(grep -E '^[^ ]*lib(stdc\+\+|supc\+\+|gcc_eh)\.a\(' <<<"$members" |
            grep -vE '^[^ ]*libgcc_eh\.a\([^)]*\) +[^ ]*/(libc|libgcc_eh)\.a\(')
if [ -n "$forbidden" ]; then
  echo "check_stub_link_map: the stub links the C++ run-time or the unwinder:"
  echo "$forbidden"
  exit 1
fi
echo "check_stub_link_map: no member of libstdc++, libsupc++ or libgcc_eh"

if [ "$(head -c 4 "$stub" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] && readelf -l "$stub" | grep -q "program interpreter"; then
  echo "check_stub_link_map: the stub is linked dynamically"
  exit 1
fi
[ -n "$musl_dir" ] || exit 0

# The bytes of the allocated sections with contents (not .bss), per input file.
sizes=$(awk 'function hex(text,   value, i) {
               value = 0
               for (i = 3; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
               return value
             }
             /^Linker script and memory map/ {on = 1; next}
             !on {next}
             /^[^ ]/ {output = $1; next}
             output ~ /^\.(t?bss|comment|debug|note\.GNU-stack)/ {next}
             NF == 1 && $1 ~ /^\./ {pending = 1; next}
             NF >= 4 && $1 !~ /^0x/ && $2 ~ /^0x/ && $3 ~ /^0x/ {add($4, hex($3)); pending = 0; next}
             NF == 3 && pending && $1 ~ /^0x/ && $2 ~ /^0x/ {add($3, hex($2)); pending = 0; next}
             {pending = 0}
             function add(file, bytes) {sub(/\(.*/, "", file); size[file] += bytes}
             END {for (file in size) if (size[file] > 0) print size[file], file}' "$map")
musl_dir=$(realpath -m "$musl_dir")
foreign=0
declare -A origin_bytes=()
while read -r bytes file; do
  case "$file" in
    /*) ;;
    *) origin_bytes[ours]=$(( ${origin_bytes[ours]:-0} + bytes )); continue ;;
  esac
  real=$(realpath -m "$file")
  name=$(basename "$real")
  origin="$name ($(dirname "$real"))"
  origin_bytes[$origin]=$(( ${origin_bytes[$origin]:-0} + bytes ))
done <<<"$sizes"
echo "code and data by origin (bytes):"
for origin in "${!origin_bytes[@]}"; do printf '  %8d  %s\n' "${origin_bytes[$origin]}" "$origin"; done | sort -rn

# Every start file and C library archive the link loaded, from musl's folder only.
while read -r loaded; do
  real=$(realpath -m "$loaded")
  case "$(basename "$real")" in
    crt1.o | Scrt1.o | rcrt1.o | crti.o | crtn.o | libc.a | libc_nonshared.a | libm.a | libm-*.a | libmvec.a | \
    libpthread.a | libdl.a | librt.a | libresolv.a | libutil.a | libcrypt.a) ;;
    *) continue ;;
  esac
  if [ "$(dirname "$real")" != "$musl_dir" ]; then
    echo "check_stub_link_map: a C library file from outside musl's folder ($musl_dir): $real"
    foreign=1
  fi
done < <(awk '$1 == "LOAD" {print $2}' "$map")
[ "$foreign" -eq 0 ] || exit 1
echo "check_stub_link_map: the C library is musl's alone, no object of glibc"
