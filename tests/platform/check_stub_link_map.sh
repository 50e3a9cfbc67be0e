#!/usr/bin/env bash
# Checks what the stub program was linked from, by its link map (the .map beside it):
# no member of the C++ library (libstdc++, libsupc++) and none of the unwinder (libgcc_eh)
# may be in it. The stub's libraries are built without exceptions, its operator new and
# the C++ library's failure hooks are its own: a member of those archives in the link
# means some code reached for the C++ run-time again, which brings tens of kilobytes.
# A Linux stub must moreover be linked statically (no program interpreter), so that it runs
# whatever C library the system has. Prints the archive members that were linked and why,
# and the stub's size.
# Usage: check_stub_link_map.sh STUB.EXE   (exit 77, a skip, when there is no stub yet)
set -u
stub=${1:-}
map=${stub%.exe}.map
if [ -z "$stub" ] || [ ! -f "$stub" ] || [ ! -f "$map" ]; then
  echo "check_stub_link_map: no stub or link map built yet"; exit 77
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
