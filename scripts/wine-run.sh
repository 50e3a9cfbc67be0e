#!/usr/bin/env bash
# Runs a Windows program under wine: a private 64-bit prefix (LZSFX_WINEPREFIX, made on
# first use), no debug output (or wine's debug channels LZSFX_WINEDEBUG), no Mono or Gecko
# prompts, and a time limit (LZSFX_WINE_TIMEOUT seconds, 300 by default). The exit code is the program's, or 124 on time-out.
# A 32-bit program (PE32: the product stub and what its build makes) runs under wine's 32-bit
# loader, in the same prefix by WoW64. That takes wine32 and a kernel that runs 32-bit code;
# where either is missing the run ends at once with exit code 126, saying why.
#   wine-run.sh --can-run [PROGRAM] exit 0 when PROGRAM (without one: a 32-bit program) can
#                                   run here; else says why, exit 1
#   wine-run.sh --prefix            prints the prefix's folder
set -u
export WINEPREFIX=${LZSFX_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/lzsfx-wine}
export WINEDEBUG=${LZSFX_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wine32=/usr/lib/wine/wine

is_pe32() {  # the PE header's machine is i386 (0x14c)
  local at
  [ -f "$1" ] && [ "$(head -c 2 "$1")" = MZ ] || return 1
  at=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
  [ "$(od -An -tx1 -j $((at + 4)) -N 2 "$1" | tr -d ' ')" = 4c01 ]
}
why_not_32bit() {  # prints why 32-bit programs cannot run here, or nothing
  if [ ! -x "$wine32" ]; then
    echo "wine32 is not installed (scripts/install-deps.sh installs it)"
  elif ! "$wine32" --version >/dev/null 2>&1; then
    echo "this kernel cannot run 32-bit code (wine's 32-bit loader does not start)"
  fi
}

if [ "${1:-}" = --prefix ]; then
  echo "$WINEPREFIX"
  exit 0
elif [ "${1:-}" = --can-run ]; then
  [ $# = 1 ] || is_pe32 "$2" || exit 0
  reason=$(why_not_32bit)
  [ -z "$reason" ] && exit 0
  echo "$reason"
  exit 1
fi

wine=$wine64
if is_pe32 "$1"; then
  reason=$(why_not_32bit)
  if [ -n "$reason" ]; then
    echo "wine-run.sh: $1 is a 32-bit program, not run: $reason" >&2
    exit 126
  fi
  wine=$wine32
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  timeout 300 "$wine64" wineboot --init >/dev/null 2>&1
  timeout 60 wineserver -w 2>/dev/null || true
fi
exec timeout --kill-after=10 "${LZSFX_WINE_TIMEOUT:-300}" "$wine" "$@"
