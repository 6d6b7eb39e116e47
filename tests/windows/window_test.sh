#!/usr/bin/env bash
# tidewren.exe under Wine on an X server of its own (Xvfb), driven by
# keystrokes as a person would, against tidewren-sim on a pseudo-terminal
# that Wine sees as COM5 (listed in the registry's serial device map):
#  1. first start with nothing saved: the key is created empty, Tab and Space
#     press "Do It", a Gekko becomes a Vyper with every status text in order,
#     the window repaints while the procedure pauses, Alt+E closes it and the
#     registry holds the choices and the window's place with their types;
#  2. the next start restores seeded values (Direction 0 writes the Gekko
#     code, the delay, the port named in another case, the window's place)
#     but not a saved size of 0 x 0: the window keeps its designed size; Alt+F4
#     pressed while "Do It" runs closes it once the procedure has ended;
#  3. a port that is not there ends in "Can't Open Com Port" with an
#     explanation that the details button shows; then, in the same window,
#     a dive computer that takes the write and keeps its old code ends in
#     "Can't Set Model", never "Finished", with an explanation of what it
#     holds and what was written.
# Status texts are followed through TIDEWREN_PRINT_STATUS=1.
#
# Usage: window_test.sh BUILD TIDEWREN_SIM
# Runs inside scripts/test-windows.sh: WINEPREFIX is booted, its wineserver
# runs, and BUILD holds run-under-wine and pty_parity_shim.so.
set -euo pipefail
build=$1
sim=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/debian-packages.sh"
source "$root/scripts/sim-port.sh"
source "$root/tests/support/fail.sh"
source "$root/tests/support/x_window.sh"
install_missing_packages xvfb xauth xdotool imagemagick x11-xserver-utils

started=$(date +%s)
exe=$build/bin/tidewren.exe
runner=$build/run-under-wine
key='HKCU\Software\Varnholt\Tidewren'
work=$(mktemp -d)
xvfb_pid=
sim_pid=
app_pid=

say() { echo "window-test: $*"; }
fail() {
  echo "window-test: FAILED: $*" >&2
  [[ -n ${DISPLAY:-} ]] && import -window root "$build/window-test-failure.png" 2>/dev/null &&
    echo "window-test: the screen at the failure: $build/window-test-failure.png" >&2
  for f in "$work"/*.out; do
    [[ -s $f ]] && { echo "--- $(basename "$f")" >&2; tr -d '\r' <"$f" >&2; }
  done
  exit 1
}
cleanup() {
  stop "$app_pid" "$xvfb_pid"
  stop_sim 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/com5"
  "$runner" reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v TidewrenTest /f >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

wine_reg() { "$runner" reg "$@" 2>/dev/null | tr -d '\r'; }
# The type and data of a value, as "REG_DWORD 0x6"; empty when it is missing.
# A query that comes back empty is asked twice more: a reg.exe that Wine
# fails to start now and then must not read as a missing value.
reg_value() {  # reg_value KEY NAME
  local value _
  for _ in 1 2 3; do
    value=$(wine_reg query "$1" /v "$2" | awk -v name="$2" '$1 == name { $1 = ""; sub(/^ +/, ""); print; exit }') || true
    [[ -n $value ]] && break
  done
  printf '%s\n' "$value"
}
expect_value() {  # expect_value KEY NAME "TYPE DATA"
  local got
  got=$(reg_value "$1" "$2")
  [[ $got == "$3" ]] || fail "$1 $2: expected '$3', got '$got'"
}
memory_at_0x24() { od -An -tx1 -j 36 -N 1 "$work/memory.bin" | tr -d ' \n'; }
has_line() { tr -d '\r' <"$1" | grep -qxF "$2"; }
wait_for_line() {  # wait_for_line FILE LINE
  wait_until has_line "$1" "$2" || fail "no line '$2' in $(basename "$1")"
}
statuses() { sed -n 's/^status: //p' "$1" | tr -d '\r'; }

# --- the X server and the emulator ---------------------------------------
start_x_server "$work" || fail "Xvfb did not start"

start_emulator() {  # start_emulator MODEL [OPTION...]: on COM5, in place of one that runs
  local model=$1
  shift
  stop_sim || true
  start_sim "$sim" "$work" --model "$model" --dives 0 --no-announce --save "$work/memory.bin" "$@" \
    --link "$WINEPREFIX/dosdevices/com5" || fail "tidewren-sim did not start: $(cat "$work/sim.err")"
}
# The window lists the ports of the serial device map: COM5 is one there.
"$runner" reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v TidewrenTest /t REG_SZ /d COM5 /f >/dev/null 2>&1
wine_reg delete "$key" /f >/dev/null || true

# The program's window, or the program's end: a program that ended without
# a window is not waited for.
window_or_end() {
  search_once none || ! kill -0 "$app_pid" 2>/dev/null
}
# Starts the window and sets id to its X window once it is visible.
start_window() {  # start_window OUT
  LD_PRELOAD=$build/pty_parity_shim.so TIDEWREN_PRINT_STATUS=1 "$runner" "$exe" >"$1" 2>/dev/null &
  app_pid=$!
  wait_until window_or_end || fail "no window appeared"
  if [[ -z $found ]]; then
    # Wine now and then fails to load its display driver for a program that
    # starts soon after the prefix was booted, and the program ends at once
    # without a window. Once, and said so, it is started again.
    say "the window did not start (Wine's display driver); starting it again"
    LD_PRELOAD=$build/pty_parity_shim.so TIDEWREN_PRINT_STATUS=1 "$runner" "$exe" >"$1" 2>/dev/null &
    app_pid=$!
    find_window || fail "no window appeared"
  fi
  id=$found
  xdotool windowfocus --sync "$id"
}
wait_for_end() {  # wait_for_end WHAT: the program ends, else WHAT fails
  timeout 30 tail --pid="$app_pid" -f /dev/null || fail "$1"
  wait "$app_pid" || true
  app_pid=
}
close_window() {  # close_window ID: Alt+E, then the program ends
  xdotool key --window "$1" alt+e
  wait_for_end "the window did not close on Alt+E"
}
press_do_it() {  # press_do_it ID: the focus starts on "&Exit"; Tab moves it to "Do It"
  xdotool key --window "$1" Tab
  [[ ${2:-} == grab ]] && import -window root "$work/before.png"
  xdotool key --window "$1" space
}
# The window's area above its status bar, from a screen grab.
window_area() {  # window_area ID PNG OUT
  eval "$(xdotool getwindowgeometry --shell "$1")"
  convert "$2" -crop "${WIDTH}x$((HEIGHT - 30))+$X+$Y" +repage "$3"
}

# --- 1. first start: Gekko to Vyper by keystrokes ------------------------
start_emulator gekko
start_window "$work/first.out"
designed=$(xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: //p')
# Asked three times, as reg_value does: a reg.exe that Wine fails to start
# now and then must not read as a missing key.
key_exists() { "$runner" reg query "$key" >/dev/null 2>&1; }
key_exists || key_exists || key_exists || fail "the key was not created at start-up"
[[ -z $(wine_reg query "$key" | grep REG_) ]] || fail "the key is not empty at the first start"
# COM1 (the default) may be a port of the machine: pick COM5, the last listed
# name, in the port list (Exit, Do It, the model group, the port list), and
# go back to "&Exit".
xdotool key --window "$id" Tab Tab Tab End shift+Tab shift+Tab shift+Tab
press_do_it "$id" grab
wait_for_line "$work/first.out" "status: Setting Computer Type"
# While the procedure pauses: cover the screen, let the window repaint, grab.
xrefresh -solid black
sleep 0.3
import -window root "$work/during.png"
grep -q "status: Finished" "$work/first.out" && fail "the grab came after the procedure"
window_area "$id" "$work/before.png" "$work/before-area.png"
window_area "$id" "$work/during.png" "$work/during-area.png"
colours=$(convert "$work/before-area.png" -format %k info:)
((colours > 8)) || fail "the window's area is blank before the press ($colours colours)"
differing=$(compare -metric AE "$work/before-area.png" "$work/during-area.png" null: 2>&1 || true)
((differing == 0)) || fail "the window did not repaint during the pause: $differing pixels differ"
say "repainted during the pause (window area $colours colours, no pixel differs)"
wait_for_line "$work/first.out" "status: Finished"
[[ $(memory_at_0x24) == 0a ]] || fail "model code after Do It: $(memory_at_0x24), expected 0a"
close_window "$id"
expected=$'Beginning Procedure\nSearching for Interface\nComm Opened Successfully!\nSetting Computer Type\nFinished'
[[ $(statuses "$work/first.out") == "$expected" ]] || fail "status texts: $(statuses "$work/first.out")"
say "a Gekko became a Vyper; status texts in order"
expect_value "$key" Delay "REG_DWORD 0x6"
expect_value "$key" Direction "REG_DWORD 0x1"
expect_value "$key" Port "REG_SZ COM5"
expect_value "$key\\FormState" Maximized "REG_SZ 0"
expect_value "$key\\FormState" Saved "REG_SZ 1"
for name in Left Top Width Height; do
  [[ $(reg_value "$key\\FormState" $name) == "REG_DWORD 0x"* ]] || fail "FormState $name: $(reg_value "$key\\FormState" $name)"
done
width=$(reg_value "$key\\FormState" Width | awk '{ print $2 }')
height=$(reg_value "$key\\FormState" Height | awk '{ print $2 }')
say "saved: $(wine_reg query "$key" /s | grep REG_ | tr -s ' ' | paste -sd ',')"

# --- 2. the next start restores seeded values ----------------------------
start_emulator vyper
wine_reg add "$key" /v Direction /t REG_DWORD /d 0 /f >/dev/null
wine_reg add "$key" /v Delay /t REG_DWORD /d 3 /f >/dev/null
wine_reg add "$key" /v Port /t REG_SZ /d com5 /f >/dev/null
wine_reg add "$key\\FormState" /v Left /t REG_DWORD /d 40 /f >/dev/null
wine_reg add "$key\\FormState" /v Top /t REG_DWORD /d 30 /f >/dev/null
wine_reg add "$key\\FormState" /v Width /t REG_DWORD /d 0 /f >/dev/null
wine_reg add "$key\\FormState" /v Height /t REG_DWORD /d 0 /f >/dev/null
start_window "$work/second.out"
shown=$(xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: //p')
[[ $shown == "$designed" ]] || fail "a saved size of 0 x 0 gave the window $shown, not its designed $designed"
press_do_it "$id"
# Alt+F4 while the procedure runs: it ends, and then the window closes.
wait_for_line "$work/second.out" "status: Setting Computer Type"
xdotool key --window "$id" alt+F4
wait_for_end "the window did not close after the procedure on Alt+F4"
expected=$'Beginning Procedure\nSearching for Interface\nComm Opened Successfully!\nSetting Computer Type\nFinished'
[[ $(statuses "$work/second.out") == "$expected" ]] || fail "status texts with Alt+F4: $(statuses "$work/second.out")"
[[ $(memory_at_0x24) == 0d ]] || fail "model code with Direction 0 restored: $(memory_at_0x24), expected 0d"
expect_value "$key" Direction "REG_DWORD 0x0"
expect_value "$key" Delay "REG_DWORD 0x3"
expect_value "$key" Port "REG_SZ COM5"  # the listed name, chosen without regard to case
expect_value "$key\\FormState" Left "REG_DWORD 0x28"
expect_value "$key\\FormState" Top "REG_DWORD 0x1e"
expect_value "$key\\FormState" Width "REG_DWORD $width"
expect_value "$key\\FormState" Height "REG_DWORD $height"
say "restored Direction 0 (a Vyper became a Gekko), Delay 3, Port com5 as COM5, the place 40,30;" \
  "the designed size $shown for a saved 0 x 0; Alt+F4 closed the window once the procedure had ended"

# --- 3. a port that is not there -------------------------------------------
stop_sim || true
rm -f "$WINEPREFIX/dosdevices/com5"
start_window "$work/missing.out"
press_do_it "$id"
wait_for_line "$work/missing.out" "status: Can't Open Com Port"
expected=$'Beginning Procedure\nSearching for Interface\nUnable to Open CommPort\nCan\'t Open Com Port'
[[ $(statuses "$work/missing.out") == "$expected" ]] || fail "status texts: $(statuses "$work/missing.out")"
explanation=$(sed -n 's/^explanation: //p' "$work/missing.out" | tr -d '\r')
[[ $explanation == *"COM5"* ]] || fail "the explanation does not name the port: '$explanation'"
# The details button shows it in a box of its own: Alt+D opens it, Return closes it.
xdotool key --window "$id" alt+d
find_window "$id" || fail "Alt+D showed no box"
box=$found
xdotool windowfocus --sync "$box"
xdotool key --window "$box" Return
say "a missing port: $(tail -n 1 <<<"$expected"), explained: $(head -n 1 <<<"$explanation")"

# --- 3b. in the same window, a Vyper that takes the write and keeps its code
# "Do It" again once COM5 is there, with Direction 0 restored: 0x0D is
# written, the emulator keeps 0x0A. The box gave the focus back to the
# details button, which Alt+D had pressed: Tab goes round to "&Exit".
rm -f "$work/memory.bin"
start_emulator vyper --drop-writes
xdotool windowfocus --sync "$id"
xdotool key --window "$id" Tab
press_do_it "$id"
wait_for_line "$work/missing.out" "status: Can't Set Model"
expected=$'Beginning Procedure\nSearching for Interface\nComm Opened Successfully!\nSetting Computer Type\nCan\'t Set Model'
[[ $(statuses "$work/missing.out" | tail -n +5) == "$expected" ]] ||
  fail "status texts of the second press: $(statuses "$work/missing.out" | tail -n +5)"
wait_until grep -q "^explanation: .*Nothing else was changed" "$work/missing.out" || fail "no explanation of the write"
# The lines after the last status text: this press's explanation alone.
explanation=$(tr -d '\r' <"$work/missing.out" | awk '/^status: / { e = "" } sub(/^explanation: /, "") { e = e $0 "\n" } END { printf "%s", e }')
for words in "write of 0x0D (Gekko)" "holds 0x0A (Vyper)"; do
  [[ $explanation == *"$words"* ]] || fail "the explanation does not say '$words': '$explanation'"
done
xdotool key --window "$id" alt+d
find_window "$id" || fail "Alt+D showed no box for \"Can't Set Model\""
box=$found
xdotool windowfocus --sync "$box"
xdotool key --window "$box" Return
close_window "$id"
stop_sim || fail "tidewren-sim did not end cleanly"
[[ $(memory_at_0x24) == 0a ]] || fail "model code after the write that was not kept: $(memory_at_0x24), expected 0a"
say "a write the device did not keep: Can't Set Model, explained: $explanation"
stop "$xvfb_pid"
xvfb_pid=
fail_if_children_left
say "passed ($(($(date +%s) - started)) s)"
