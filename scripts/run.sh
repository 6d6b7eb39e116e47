#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job against an emulated
# dive computer: tidewren-sim serves a Gekko (model code 0x0D at 0x24) with a
# few dives on a pseudo-terminal, and the window opens with that port in its
# list. Without a display the same change runs through tidewren-cli: probe,
# set-model vyper, probe again. The emulator is stopped at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}  # BUILD_DIR: another build directory
source "$root/scripts/sim-port.sh"
# Only what the main job needs: the library, the emulator, the command line and,
# with a display, the window (Qt is most of what a first run installs). The
# tests are built by scripts/test.sh, in the same place, with all it needs.
have_display() { [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; }
targets=(--target tidewren --target tidewren-sim --target tidewren-cli)
if have_display; then
  "$root/scripts/install-deps.sh" --window
  app_option=-DTIDEWREN_BUILD_APP=ON
  targets+=(--target tidewren_app)
else
  "$root/scripts/install-deps.sh"
  app_option=-DTIDEWREN_BUILD_APP=OFF
fi
"$root/scripts/build.sh" "$build" -DTIDEWREN_BUILD_TESTS=OFF "$app_option" "${targets[@]}"

sim=$build/sim/tidewren-sim
window=$build/app/tidewren
cli=$build/cli/tidewren-cli

work=$(mktemp -d)
trap 'stop_sim || true; rm -rf "$work"' EXIT
# The backup set-model makes of the emulator's model code goes with the
# emulator, not among the user's own backups.
export XDG_DATA_HOME=$work/data

if ! start_sim "$sim" "$work" --model gekko --dives 3 --save "$work/memory.bin"; then
  echo "run: tidewren-sim did not start:" >&2
  cat "$work/sim.err" >&2
  exit 1
fi
port=$sim_port
echo "tidewren-sim: an emulated Gekko (model code 0x0D at 0x24) with 3 dives on $port"

status=0
run_cli() {
  echo
  echo "\$ tidewren-cli $*"
  "$cli" "$@" || { status=$?; echo "(tidewren-cli ended with status $status)"; }
}
if ! have_display; then
  echo
  echo "No display here (\$DISPLAY and \$WAYLAND_DISPLAY are unset), so the window cannot open."
  echo "The same change through tidewren-cli instead: probe, set the model to Vyper, probe again"
  echo "(probe names the model it reads at 0x24: Gekko is 0x0D, Vyper 0x0A). set-model first saves"
  echo "a backup of the byte it changes; this demo's backup is a throw-away one in a temporary"
  echo "folder that goes when the demo ends."
  run_cli probe --port "$port"
  run_cli set-model --port "$port" vyper
  run_cli probe --port "$port"
else
  echo
  echo "Opening the window. Pick $port in the port list, choose Vyper or Gekko and press \"Do It\";"
  echo "the status bar shows each stage. Close the window to end."
  "$window" || status=$?
fi

stop_sim
if [[ -f $work/memory.bin ]]; then
  echo
  echo "The emulator's memory now holds 0x$(od -An -tx1 -j 36 -N 1 "$work/memory.bin" | tr -d ' ' | tr a-f A-F) at 0x24."
fi
exit "$status"
