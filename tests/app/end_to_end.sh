#!/usr/bin/env bash
# The real program against tidewren-sim on a pseudo-terminal, in real time:
# the emulator starts as a Gekko, the saved settings select its port and
# "Vyper", the window presses "Do It" by itself (TIDEWREN_AUTOPRESS=1) and
# closes, and the emulator's saved memory must then hold 0x0A at 0x24.
# Then again with settings that cannot be saved (a directory where the file
# belongs): the window takes the first port listed, the emulator's, and at
# close prints the "cannot save" box's text instead of waiting on the box,
# and ends.
#
# Usage: end_to_end.sh TIDEWREN TIDEWREN-SIM [SCREENSHOT.png]
# Runs under Xvfb when it is there, else on the offscreen platform.
set -euo pipefail
source "$(dirname "$0")/../../scripts/sim-port.sh"
# fail_if_children_left; its fail() is replaced by this script's own below.
source "$(dirname "$0")/../support/fail.sh"
app=$1
sim=$2
screenshot=${3:-}

work=$(mktemp -d)
cleanup() {
  stop_sim || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "end_to_end: $*" >&2
  for f in window.out window.err sim.err; do
    [[ -s $work/$f ]] && { echo "--- $f"; cat "$work/$f"; } >&2
  done
  exit 1
}

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
# In a sanitizer build, leaks of the system libraries under Qt are not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan_suppressions.txt"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Varnholt"

settings=$XDG_CONFIG_HOME/Varnholt/Tidewren.conf
expected="status: Beginning Procedure
status: Searching for Interface
status: Comm Opened Successfully!
status: Setting Computer Type
status: Finished"

# Runs the window once against a fresh emulator (a Gekko) and checks that it
# ends after "Finished" with 0x0A at 0x24. Settings that are a directory are
# left so; else they select the emulator's port.
press_do_it() {  # press_do_it NAME [SCREENSHOT]
  local name=$1 shot=${2:-} model run
  start_sim "$sim" "$work" --model gekko --dives 3 --save "$work/memory.bin" ||
    fail "$name: tidewren-sim ended early or printed no port"
  [[ -d $settings ]] || printf '[General]\nDelay=6\nDirection=1\nPort=%s\n' "$sim_port" >"$settings"
  run=(env TIDEWREN_AUTOPRESS=1)
  [[ -n $shot ]] && run+=(TIDEWREN_AUTOPRESS_SCREENSHOT="$shot")
  if command -v Xvfb >/dev/null; then
    run=("$(dirname "$0")/../support/on_x_server.sh" 1024x768 "${run[@]}")
  else
    run+=(QT_QPA_PLATFORM=offscreen)
  fi
  timeout 60 "${run[@]}" "$app" >"$work/window.out" 2>"$work/window.err" || fail "$name: the window failed or did not end"
  cat "$work/window.out"
  [[ $(cat "$work/window.out") == "$expected" ]] || fail "$name: unexpected status texts"
  stop_sim || fail "$name: tidewren-sim did not end cleanly"
  model=$(od -An -tx1 -j 36 -N 1 "$work/memory.bin" | tr -d ' ')
  [[ $model == 0a ]] || fail "$name: model code at 0x24 is 0x$model, expected 0x0a"
  echo "end_to_end: $name: model code at 0x24 is now 0x$model"
}

press_do_it "saved settings" "$screenshot"
grep -qx "Port=$sim_port" "$settings" || fail "the port was not saved at close"

rm -f "$settings"
mkdir "$settings"
press_do_it "settings that cannot be saved"
grep -q "^tidewren: Cannot write .* to the saved settings at $settings" "$work/window.err" ||
  fail "the 'cannot save' box's text was not printed"

fail_if_children_left
