# shellcheck shell=bash
# The wine library of the shell tests that run Windows programs; sourced after prologue.sh.
#   wine_run PROGRAM ARG...   runs PROGRAM under wine (scripts/wine-run.sh: private prefix,
#                             time limit; the 32-bit loader for a 32-bit program)
#   need_to_run PROGRAM WHAT  skips the test, saying so, when PROGRAM cannot run here (a
#                             32-bit program on a kernel without 32-bit code)
#   need_display WHAT TOOL... skips the test without a display or one of the TOOLs
#   winpath PATH              the Windows name of a Linux path (wine's drive Z:)
#   wine_prefix               the prefix that wine_run runs programs in
#   linux_path WINPATH        the Linux path of a name on the prefix's drive C:, or fails
#   find_wine_temp            sets $tempdir (the prefix's temporary folder, ending in \) and
#                             $unix_temp (the same on the Linux side), or ends the test
#   settle                    waits until every program of the prefix has ended
lzsfx_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine_run() { "$lzsfx_root/scripts/wine-run.sh" "$@"; }
export LZSFX_WINE_TIMEOUT=${LZSFX_WINE_TIMEOUT:-120}

need_to_run() {
  local reason
  reason=$(wine_run --can-run "$1") || skip "$2 with the 32-bit $(basename "$1"): $reason"
}
need_display() {
  local what=$1 tool
  [ -n "${DISPLAY:-}" ] || skip "$what: no display (DISPLAY is not set)"
  for tool in "${@:2}"; do
    command -v "$tool" >/dev/null || skip "$what: $tool is not installed"
  done
}

winpath() { echo "Z:${1//\//\\}"; }
wine_prefix() { wine_run --prefix; }
linux_path() {
  case $1 in
    [Cc]:\\*) local rest=${1:3}; echo "$(wine_prefix)/drive_c/${rest//\\//}" ;;
    *) return 1 ;;
  esac
}
find_wine_temp() {
  tempdir=$(wine_run cmd /c echo %TEMP% | tr -d '\r')\\
  unix_temp=$(linux_path "$tempdir") || { echo "unexpected temporary folder: $tempdir"; exit 1; }
  [ -d "$unix_temp" ] || { echo "temporary folder not found: $unix_temp"; exit 1; }
}
settle() { WINEPREFIX=$(wine_prefix) timeout 60 wineserver -w 2>/dev/null; }
