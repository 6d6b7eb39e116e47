#!/usr/bin/env bash
# Takes docs/window.png: the real window, title bar and icon included, after
# "Do It" changed an emulated Gekko into a Vyper. Runs the window under Xvfb
# with the openbox window manager (which draws the title bar with the window's
# icon), lets it press "Do It" by itself (TIDEWREN_AUTOPRESS=1), grabs the
# screen once the status bar says "Finished" and crops the picture to the
# window's frame.
#
# Usage: docs/screenshot.sh [BUILD-DIR [PICTURE.png]]   (default: build, docs/window.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
picture=${2:-$root/docs/window.png}
"$root/scripts/install-deps.sh" --docs
source "$root/scripts/sim-port.sh"

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  stop_sim 2>/dev/null || true
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "screenshot: $*" >&2
  exit 1
}
wait_for() {  # wait_for WHAT COMMAND...: up to 10 s
  local what=$1
  shift
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "no $what after 10 s"
}

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Varnholt"

start_sim "$build/sim/tidewren-sim" "$work" --model gekko --dives 3 || fail "tidewren-sim did not start: $(cat "$work/sim.err")"
port=$sim_port
printf '[General]\nDelay=6\nDirection=1\nPort=%s\n' "$port" >"$XDG_CONFIG_HOME/Varnholt/Tidewren.conf"

display=99
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
export DISPLAY=:$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# A black root, so that cropping the black border leaves the window's frame.
Xvfb "$DISPLAY" -screen 0 1024x768x24 -br -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for "X server on $DISPLAY" xdpyinfo
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

mkfifo "$work/status"
TIDEWREN_AUTOPRESS=1 "$build/app/tidewren" >"$work/status" 2>"$work/window.err" &
window_pid=$!
grabbed=
while IFS= read -r line; do
  echo "$line"
  # The window closes 400 ms after the last status text: grab the screen at once.
  if [[ $line == "status: Finished" ]]; then
    xwd -root -silent >"$work/screen.xwd" && grabbed=yes
  fi
done <"$work/status"
wait "$window_pid" || fail "the window failed: $(cat "$work/window.err")"
[[ -n $grabbed ]] || fail "the window never said \"Finished\""

xwdtopnm "$work/screen.xwd" 2>/dev/null | pnmcrop -black 2>/dev/null | pnmtopng -compression 9 >"$work/window.png"
mv "$work/window.png" "$picture"
echo "screenshot: $picture"
