# shellcheck shell=bash
# What every shell test starts with; sourced, not run:
#   source "$(dirname "$0")/../lib/prologue.sh"
#   fail MESSAGE         counts a failure ($failures) and says what it was
#   skip MESSAGE         says what was not run and why, and ends the test as skipped (77,
#                        the SKIP_RETURN_CODE of every test that can skip)
#   finish [MESSAGE]     ends the test: MESSAGE and exit 0 without failures, else exit 1
#   make_work NAME       a fresh folder in $work (below /tmp), removed when the test ends
#   at_exit COMMAND      one more thing to do when the test ends, before $work goes
#   await FILE TENTHS    waits up to TENTHS tenths of a second for FILE
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIPPED: $*"; exit 77; }
finish() {
  [ "$failures" = 0 ] && echo "${1:-all passed}"
  exit $((failures > 0))
}

exit_actions=()
at_exit() { exit_actions+=("$1"); }
run_exit_actions() {
  local action
  for action in "${exit_actions[@]}"; do eval "$action"; done
  # Made read-only by some cases; removed all the same.
  if [ -n "${work:-}" ]; then chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"; fi
}
trap run_exit_actions EXIT
make_work() { work=$(mktemp -d "/tmp/lzsfx-$1.XXXXXX") || exit 1; }

await() { for _ in $(seq "$2"); do [ -f "$1" ] && return 0; sleep 0.1; done; return 1; }
