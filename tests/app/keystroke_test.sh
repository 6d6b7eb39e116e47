#!/usr/bin/env bash
# The real program on an X server of its own (Xvfb, no window manager),
# driven by keystrokes as a person would, against a tidewren-sim Gekko that
# acknowledges writes and keeps its old bytes (--drop-writes): Tab and Space
# press "Do It" with "Vyper" saved, the status bar ends with "Can't Set Model"
# and never says "Finished", the explanation says what the dive computer
# holds and what was written, Alt+D opens the details box and Return closes
# it, Alt+E closes the window, and the emulator still holds 0x0D at 0x24.
# Status texts are followed through -v (--verbose).
#
# Usage: keystroke_test.sh TIDEWREN TIDEWREN-SIM
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/debian-packages.sh"
source "$root/scripts/sim-port.sh"
# fail_if_children_left; its fail() is replaced by this script's own below.
source "$root/tests/support/fail.sh"
source "$root/tests/support/x_window.sh"
app=$1
sim=$2
install_missing_packages xvfb xauth xdotool

started=$(date +%s)
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  stop "$app_pid" "$xvfb_pid"
  stop_sim 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "keystroke_test: FAILED: $*" >&2
  for f in window.out window.err sim.err; do
    [[ -s $work/$f ]] && { echo "--- $f"; cat "$work/$f"; } >&2
  done
  exit 1
}
window_gone() { ! xdotool search --onlyvisible --name '^Tidewren$' 2>/dev/null | grep -qx "$1"; }

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
# In a sanitizer build, leaks of the system libraries under Qt are not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan_suppressions.txt"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Varnholt"

start_x_server "$work" || fail "Xvfb did not start"

start_sim "$sim" "$work" --model gekko --dives 0 --drop-writes --save "$work/memory.bin" ||
  fail "tidewren-sim ended early or printed no port"
printf '[General]\nDelay=1\nDirection=1\nPort=%s\n' "$sim_port" >"$XDG_CONFIG_HOME/Varnholt/Tidewren.conf"

QT_QPA_PLATFORM=xcb "$app" -v >"$work/window.out" 2>"$work/window.err" &
app_pid=$!
find_window || fail "no window appeared"
id=$found
# Keys go through the X server's test extension to the window that has the
# focus, as typed: there is no window manager, so the focus is given first.
xdotool windowfocus --sync "$id"

# The focus starts on "&Exit"; Tab moves it to "Do It".
xdotool key Tab space
has_status() { grep -qxF "status: $1" "$work/window.out"; }
wait_until has_status "Can't Set Model" || fail "no \"Can't Set Model\""
wait_until grep -q '^explanation: ' "$work/window.out" || fail "no explanation after \"Can't Set Model\""
expected=$'Beginning Procedure\nSearching for Interface\nComm Opened Successfully!\nSetting Computer Type\nCan\'t Set Model'
[[ $(sed -n 's/^status: //p' "$work/window.out") == "$expected" ]] || fail "status texts not as expected"
explanation=$(sed -n 's/^explanation: //p' "$work/window.out")
for words in "holds 0x0D (Gekko)" "write of 0x0A (Vyper)" "Nothing else was changed"; do
  [[ $explanation == *"$words"* ]] || fail "the explanation does not say \"$words\": $explanation"
done

# The details button shows the explanation in a box of its own.
xdotool key alt+d
find_window "$id" || fail "Alt+D showed no box"
box=$found
xdotool windowfocus --sync "$box"
xdotool key Return
wait_until window_gone "$box" || fail "Return did not close the details box"

xdotool windowfocus --sync "$id"
xdotool key alt+e
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the window did not close on Alt+E"
status=0
wait "$app_pid" || status=$?
app_pid=
((status == 0)) || fail "the window ended with status $status"
stop_sim || fail "tidewren-sim did not end cleanly"
model=$(od -An -tx1 -j 36 -N 1 "$work/memory.bin" | tr -d ' ')
[[ $model == 0d ]] || fail "model code at 0x24 is 0x$model, expected the Gekko's 0x0d kept"
stop "$xvfb_pid"
xvfb_pid=
fail_if_children_left
echo "keystroke_test: Can't Set Model, explained: $explanation ($(($(date +%s) - started)) s)"
