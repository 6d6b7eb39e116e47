#!/usr/bin/env bash
# The real program where no window or only a small one can open:
#  - without a display it says so in plain words, points to tidewren-cli and
#    ends with status 3, instead of the toolkit's abort (status 134);
#  - on X servers of several sizes (800x600; 1920x1080 at scale 2, which
#    leaves 960x540) the whole window is on the screen at its first start,
#    and on 1024x768 it is at its designed place, (605, 321).
#
# Usage: real_screens_test.sh TIDEWREN
set -uo pipefail

# Prints "X Y WIDTH HEIGHT" of the window, in the screen's pixels, once it is mapped.
window_geometry() {
  local i info
  for ((i = 0; i < 100; i++)); do
    if info=$(xwininfo -name Tidewren 2>/dev/null) && grep -q 'Map State: IsViewable' <<<"$info"; then
      awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2}
           END {print x, y, w, h}' <<<"$info"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Run as `real_screens_test.sh --measure TIDEWREN WORK` on an X server:
# starts the window, writes its place to WORK/geometry, ends it.
measure() {
  local app=$1 work=$2
  "$app" >"$work/app.out" 2>"$work/app.err" &
  local pid=$!
  window_geometry >"$work/geometry" || echo "none" >"$work/geometry"
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
}

if [[ ${1:-} == --measure ]]; then
  measure "$2" "$3"
  exit
fi

app=$1
# shellcheck source=../support/fail.sh
source "$(dirname "$0")/../support/fail.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan_suppressions.txt"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"

# ---- No display ------------------------------------------------------------

no_display() {  # no_display NAME ENV...: runs the window with only the given display variables
  local name=$1 status
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$app" >"$work/out" 2>"$work/err"
  status=$?
  [[ $status -eq 3 ]] || fail "$name: exit status $status, expected 3; stderr: $(cat "$work/err")"
  grep -q '^tidewren: no display found' "$work/err" || fail "$name: no plain 'no display found': $(cat "$work/err")"
  grep -q "tidewren-cli set-model --port PORT vyper" "$work/err" || fail "$name: tidewren-cli not offered"
  ! grep -q "Reinstalling" "$work/err" || fail "$name: the toolkit's advice to reinstall is shown"
  [[ ! -s $work/out ]] || fail "$name: wrote to standard output: $(cat "$work/out")"
}
no_display "nothing set"
# A display that is named but not there: the toolkit fails to open it.
no_display "unreachable display" DISPLAY=:87

# ---- Screens of several sizes -----------------------------------------------

for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh --tests installs it)"
done
((failures == 0)) || exit 1

check_screen() {  # check_screen NAME SCREEN-WxH SCALE EXPECTED-X-Y|any
  local name=$1 screen=$2 scale=$3 expected=$4 x y w h sw sh
  rm -rf "$XDG_CONFIG_HOME"/* "$work/geometry"
  "$(dirname "$0")/../support/on_x_server.sh" "$screen" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
    bash "$0" --measure "$app" "$work" >"$work/xvfb.log" 2>&1
  read -r x y w h <"$work/geometry" 2>/dev/null
  [[ ${x:-none} != none && -n ${h:-} ]] || { fail "$name: the window was not mapped: $(cat "$work/xvfb.log" "$work/app.err" 2>/dev/null)"; return; }
  sw=${screen%x*} sh=${screen#*x}
  ((x >= 0 && y >= 0 && x + w <= sw && y + h <= sh)) ||
    fail "$name: window at $x,$y ${w}x$h is not wholly on the ${screen} screen"
  [[ $expected == any || "$x $y" == "$expected" ]] || fail "$name: window at $x,$y, expected $expected"
  echo "$name: window at $x,$y ${w}x$h"
}
check_screen "1024x768" 1024x768 1 "605 321"
check_screen "800x600" 800x600 1 any
check_screen "1920x1080 at scale 2" 1920x1080 2 any
fail_if_children_left

((failures == 0))
