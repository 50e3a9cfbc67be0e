# What the shell tests that run Windows programs under wine share; sourced, not run.
#   fail MESSAGE        counts a failure ($failures) and says what it was
#   winpath PATH        the Windows name of a Linux path (wine's drive Z:)
#   await FILE TENTHS   waits up to TENTHS tenths of a second for FILE
#   wine_prefix         the prefix that scripts/wine-run.sh runs programs in
#   linux_path WINPATH  the Linux path of a name on the prefix's drive C:, or fails
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
winpath() { echo "Z:${1//\//\\}"; }
await() { for _ in $(seq "$2"); do [ -f "$1" ] && return 0; sleep 0.1; done; return 1; }
wine_prefix() { echo "${LZSFX_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/lzsfx-wine}"; }
linux_path() {
  case $1 in
    [Cc]:\\*) local rest=${1:3}; echo "$(wine_prefix)/drive_c/${rest//\\//}" ;;
    *) return 1 ;;
  esac
}
