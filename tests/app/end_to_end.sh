#!/usr/bin/env bash
# The real program against tidewren-sim on a pseudo-terminal, in real time:
# the emulator starts as a Gekko, the saved settings select its port and
# "Vyper", the window presses "Do It" by itself (TIDEWREN_AUTOPRESS=1) and
# closes, and the emulator's saved memory must then hold 0x0A at 0x24.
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

start_sim "$sim" "$work" --model gekko --dives 3 --save "$work/memory.bin" ||
  fail "tidewren-sim ended early or printed no port"
port=$sim_port

printf '[General]\nDelay=6\nDirection=1\nPort=%s\n' "$port" >"$XDG_CONFIG_HOME/Varnholt/Tidewren.conf"

run=(env TIDEWREN_AUTOPRESS=1)
[[ -n $screenshot ]] && run+=(TIDEWREN_AUTOPRESS_SCREENSHOT="$screenshot")
if command -v Xvfb >/dev/null; then
  run=("$(dirname "$0")/../support/on_x_server.sh" 1024x768 "${run[@]}")
else
  run+=(QT_QPA_PLATFORM=offscreen)
fi
timeout 120 "${run[@]}" "$app" >"$work/window.out" 2>"$work/window.err" || fail "the window failed"
cat "$work/window.out"

expected="status: Beginning Procedure
status: Searching for Interface
status: Comm Opened Successfully!
status: Setting Computer Type
status: Finished"
[[ $(cat "$work/window.out") == "$expected" ]] || fail "unexpected status texts"

stop_sim || fail "tidewren-sim did not end cleanly"
model=$(od -An -tx1 -j 36 -N 1 "$work/memory.bin" | tr -d ' ')
[[ $model == 0a ]] || fail "model code at 0x24 is 0x$model, expected 0x0a"
grep -qx "Port=$port" "$XDG_CONFIG_HOME/Varnholt/Tidewren.conf" || fail "the port was not saved at close"
echo "end_to_end: model code at 0x24 is now 0x$model"
fail_if_children_left
