#!/usr/bin/env bash
# Takes the README's picture of the Windows window: tidewren.exe under Wine on
# Xvfb, framed by openbox, after a run of "Do It" against tidewren-sim on
# COM5, written to docs/images/window-wine.png (or the path given).
# Builds what is not built; installs what it needs.
# Usage: scripts/screenshot-windows.sh [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$root/docs/images/window-wine.png}
build=$root/build-windows-x86_64
linux_build=${BUILD_DIR:-$root/build}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

source "$root/scripts/debian-packages.sh"
source "$root/scripts/sim-port.sh"
install_missing_packages wine64 build-essential xvfb xauth xdotool imagemagick openbox

"$root/scripts/build-windows.sh" x86_64 --target tidewren_app >/dev/null
if [[ ! -x $linux_build/sim/tidewren-sim ]]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" "$linux_build" -DTIDEWREN_BUILD_TESTS=OFF -DTIDEWREN_BUILD_APP=OFF --target tidewren-sim >/dev/null
fi
cc -O2 -Wall -shared -fPIC -o "$build/pty_parity_shim.so" "$root/tests/windows/pty_parity_shim.c" -ldl

export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  stop_sim 2>/dev/null || true
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  "$wine" reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v TidewrenPicture /f >/dev/null 2>&1 || true
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -f "$WINEPREFIX/dosdevices/com5"
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(head -n 1 "$work/display")
# Booted with the display set: the desktop process that the boot starts
# would otherwise leave the next window without a graphics driver.
mkdir -p "$WINEPREFIX"
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -p >/dev/null 2>&1
"$wine" wineboot -i </dev/null >/dev/null 2>&1

openbox >/dev/null 2>&1 &
pids+=($!)

start_sim "$linux_build/sim/tidewren-sim" "$work" --model gekko --dives 0 --no-announce \
  --link "$WINEPREFIX/dosdevices/com5" || { echo "screenshot-windows: tidewren-sim did not start" >&2; exit 1; }
"$wine" reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v TidewrenPicture /t REG_SZ /d COM5 /f >/dev/null 2>&1
"$wine" reg delete 'HKCU\Software\Varnholt\Tidewren' /f >/dev/null 2>&1 || true
"$wine" reg add 'HKCU\Software\Varnholt\Tidewren' /v Port /t REG_SZ /d COM5 /f >/dev/null 2>&1

LD_PRELOAD=$build/pty_parity_shim.so TIDEWREN_PRINT_STATUS=1 "$wine" "$build/bin/tidewren.exe" >"$work/app.out" 2>"$work/app.err" &
pids+=($!)
# A search can fail while windows come and go (BadWindow): it is asked again.
id=
for _ in $(seq 600); do
  id=$(xdotool search --onlyvisible --name '^Tidewren$' 2>/dev/null | head -n 1) || true
  [[ -n $id ]] && break
  sleep 0.1
done
[[ -n $id ]] || { echo "screenshot-windows: no window appeared" >&2; cat "$work/app.err" >&2; exit 1; }
xdotool windowactivate --sync "$id" 2>/dev/null
xdotool key --window "$id" Tab space
for _ in $(seq 300); do grep -q 'status: Finished' "$work/app.out" && break; sleep 0.05; done

# The window with openbox's frame around it.
mkdir -p "$(dirname "$output")"
import -window "$id" -frame "$work/window.png"
convert "$work/window.png" -strip "$output"
echo "screenshot-windows: $output ($(identify -format '%wx%h' "$output"))"
xdotool key --window "$id" alt+e
