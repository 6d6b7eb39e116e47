#!/usr/bin/env bash
# --help and --version of the three programs: each answers on standard output
# with status 0; the window does so without a display, and still opens
# normally when no option is given.
#
# Usage: help_version_test.sh --version VERSION --cli TIDEWREN-CLI --sim TIDEWREN-SIM [--window TIDEWREN]
set -uo pipefail
# shellcheck source=../../scripts/sim-port.sh
source "$(dirname "$0")/../../scripts/sim-port.sh"
declare -A given
while [[ $# -gt 0 ]]; do
  given[${1#--}]=$2
  shift 2
done
version=${given[version]}

# shellcheck source=../../tests/support/fail.sh
source "$(dirname "$0")/../../tests/support/fail.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME ARG...: runs the program; $out, $err and $rc hold what it did.
run() {
  "$@" >"$work/out" 2>"$work/err"
  rc=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

expect_version() {  # expect_version NAME PROGRAM [ARG...]: --version, and -V where the program has it
  local name=$1 option options=(--version)
  shift
  [[ $name != tidewren-sim ]] && options+=(-V)
  for option in "${options[@]}"; do
    run "$@" "$option"
    ((rc == 0)) || fail "$name $option ended with $rc: $err"
    [[ $out == "$name $version" ]] || fail "$name $option printed '$out', expected '$name $version'"
  done
}

expect_help() {  # expect_help NAME USAGE-START PROGRAM [ARG...]
  local name=$1 usage=$2
  shift 2
  run "$@" --help
  ((rc == 0)) || fail "$name --help ended with $rc: $err"
  [[ $(head -n 1 <<<"$out") == "$usage"* ]] || fail "$name --help begins '$(head -n 1 <<<"$out")'"
  grep -q -- '--version' <<<"$out" || fail "$name --help does not name --version"
  grep -q -- '--help' <<<"$out" || fail "$name --help does not name --help"
}

expect_version tidewren-cli "${given[cli]}"
expect_help tidewren-cli "Usage: tidewren-cli COMMAND" "${given[cli]}"
expect_version tidewren-sim "${given[sim]}"
expect_help tidewren-sim "Usage: tidewren-sim [OPTION]" "${given[sim]}"
run "${given[sim]}" --version --no-such-option
((rc == 2)) || fail "tidewren-sim with an unknown option ended with $rc, not 2"
# A name with a terminal's escape sequence in it is quoted escaped.
run "${given[sim]}" --dive-file "$work/"$'\e]0;owned\a\e[2J'
((rc != 0)) || fail "tidewren-sim took a dive file that is not there"
[[ $err != *$'\e'* && $err != *$'\a'* && $err == *'\x1B]0;owned\x07\x1B[2J'* ]] ||
  fail "tidewren-sim quoted an escape sequence raw: $(printf '%q' "$err")"

if [[ -n ${given[window]:-} ]]; then
  window=${given[window]}
  export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
  mkdir -m 700 "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  # No display at all: the answer comes before the toolkit would need one.
  no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  expect_version tidewren "${no_display[@]}" "$window"
  expect_help tidewren "Usage: tidewren [options]" "${no_display[@]}" "$window"
  # Beside the toolkit's own options, read once the toolkit has taken those.
  export QT_QPA_PLATFORM=offscreen
  expect_version tidewren "$window" -platform offscreen
  run "$window" --no-such-option
  ((rc != 0)) || fail "tidewren accepted --no-such-option"
  grep -q "no-such-option" <<<"$err" || fail "tidewren did not name the unknown option: $err"
  # Without options the window opens as ever: on an emulated Gekko whose port
  # the saved settings name, it presses "Do It" by itself, shows each stage and closes.
  trap 'stop_sim; rm -rf "$work"' EXIT
  start_sim "${given[sim]}" "$work" || true
  port=$sim_port
  mkdir -p "$XDG_CONFIG_HOME/Varnholt"
  printf '[General]\nDelay=1\nDirection=1\nPort=%s\n' "$port" >"$XDG_CONFIG_HOME/Varnholt/Tidewren.conf"
  run env TIDEWREN_AUTOPRESS=1 timeout 60 "$window"
  ((rc == 0)) || fail "tidewren without options ended with $rc: $err"
  [[ $(head -n 1 <<<"$out") == "status: Beginning Procedure" && $(tail -n 1 <<<"$out") == "status: Finished" ]] ||
    fail "tidewren without options did not change the model on $port: '$out' $err"
  stop_sim
fi
fail_if_children_left

((failures == 0)) && echo "help_version_test: every program answers --help and --version ($version)"
((failures == 0))
