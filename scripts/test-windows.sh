#!/usr/bin/env bash
# Runs the 64-bit Windows build under Wine: the unit tests (ctest in
# build-windows-x86_64), then tidewren-cli and the DLL, loaded by name,
# against tidewren-sim (built for Linux) on a pseudo-terminal that Wine sees
# as COM5, and the serial service's write against a port nobody reads.
# Installs Wine and the cross compiler when they are missing and builds what
# is not built. 32-bit programs cannot run here (no 32-bit Wine); the 32-bit
# build is only compiled (scripts/build-windows.sh i686).
#
# Wine gets a prefix of its own in the build folder and one persistent
# wineserver, started (output to /dev/null) and booted before anything else:
# otherwise Wine's service processes keep the pipes of ctest and of command
# substitutions open. The server is stopped at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows-x86_64
linux_build=${BUILD_DIR:-$root/build}  # where tidewren-sim is, or is built
# Straight from the package wine64, installed without its recommendations:
# those bring the 32-bit Wine, which cannot run here and takes over /usr/bin/wine.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

source "$root/scripts/debian-packages.sh"
source "$root/scripts/sim-port.sh"
install_missing_packages wine64 build-essential

elapsed() { echo "$(( $(date +%s) - $1 )) s"; }

# --- Wine ---------------------------------------------------------------
export WINEPREFIX=$build/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer dialogs
started=$(date +%s)
mkdir -p "$WINEPREFIX"
"$wineserver" -k >/dev/null 2>&1 || true  # a server left over from an earlier run of this prefix
"$wineserver" -p >/dev/null 2>&1
work=$(mktemp -d)
reader_pid=
stop_all() {
  stop_sim || true
  if [[ -n $reader_pid ]] && kill -0 "$reader_pid" 2>/dev/null; then
    kill -TERM "$reader_pid"
    wait "$reader_pid" || true
  fi
  reader_pid=
}
trap 'stop_all; exec 7>&-; "$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$wine" wineboot -i </dev/null >/dev/null 2>&1
echo "test-windows: Wine prefix ready ($(elapsed "$started"))"

# Runs a Windows program of the build under Wine, for ctest and for this script.
runner=$build/run-under-wine
cat >"$runner" <<EOF
#!/bin/sh
# Made by scripts/test-windows.sh: runs a Windows program of this build under Wine.
export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
exec '$wine' "\$@"
EOF
chmod +x "$runner"

# --- Build ---------------------------------------------------------------
started=$(date +%s)
"$root/scripts/build-windows.sh" x86_64 -DCMAKE_CROSSCOMPILING_EMULATOR="$runner" >/dev/null
if [[ ! -x $linux_build/sim/tidewren-sim ]]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" "$linux_build" -DTIDEWREN_BUILD_TESTS=OFF -DTIDEWREN_BUILD_APP=OFF --target tidewren-sim >/dev/null
fi
# The test harness's Linux helpers, built with the host's compiler.
cc -O2 -Wall -shared -fPIC -o "$build/pty_parity_shim.so" "$root/tests/windows/pty_parity_shim.c" -ldl
cc -O2 -Wall -o "$build/unread_pty" "$root/tests/windows/unread_pty.c"
echo "test-windows: built ($(elapsed "$started"))"

# --- Unit tests ------------------------------------------------------------
started=$(date +%s)
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 300)
echo "test-windows: unit tests under Wine passed ($(elapsed "$started"))"

# --- Against the emulator on COM5 ----------------------------------------
# A pseudo-terminal has no parity and glibc then fails tcsetattr although the
# rest was applied; the shim lets Wine's SetCommState see the success it is.
bin=$build/bin
under_wine() { LD_PRELOAD=$build/pty_parity_shim.so "$runner" "$@"; }
started=$(date +%s)
memory=$work/memory.bin
if ! start_sim "$linux_build/sim/tidewren-sim" "$work" --model gekko --dives 3 --no-announce --save "$memory" \
  --link "$WINEPREFIX/dosdevices/com5"; then
  echo "test-windows: tidewren-sim did not start:" >&2
  cat "$work/sim.err" >&2
  exit 1
fi
pty=$sim_port
# The same port as COM15 too: names from COM10 on open only in the device namespace.
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com15"

expect() {  # expect WHAT WANTED GOT
  if [[ $3 != "$2" ]]; then
    echo "test-windows: $1: expected '$2', got '$3'" >&2
    [[ -s $work/cli.err ]] && cat "$work/cli.err" >&2
    exit 1
  fi
  echo "test-windows: $1: $3"
}
cli() { under_wine "$bin/tidewren-cli.exe" "$@" 2>>"$work/cli.err" | tr -d '\r'; }
# A port that is not there: exit status 3, the system's own text for the Win32
# error (not the C library's "Unknown error") and the hint for a missing port.
status=0
under_wine "$bin/tidewren-cli.exe" probe --port COM9 --quiet >/dev/null 2>"$work/missing.err" || status=$?
missing=$(tr -d '\r' <"$work/missing.err")
if [[ $status -ne 3 || $missing != *"Can't Open Com Port: COM9: "* || $missing == *"Unknown error"* ||
      $missing != *"hint: there is no COM9"* ]]; then
  echo "test-windows: probe on a missing COM9: status $status, said:" >&2
  echo "$missing" >&2
  exit 1
fi
echo "test-windows: probe on a missing COM9: $(head -n 1 <<<"$missing")"
expect "probe on COM5" Gekko "$(cli probe --port COM5 --quiet)"
expect "set-model vyper on COM5 (read back)" Vyper "$(cli set-model --port COM5 --quiet vyper)"
expect "read 0x24 on COM15" "0x0024: 0A" "$(cli read --port COM15 --quiet 0x24)"
under_wine "$bin/tidewren_dll_by_name.exe" COM5 0A 3 | tr -d '\r'
stop_all  # tidewren-sim saves its memory when it ends
expect "the emulator's memory at 0x24" 0a "$(od -An -tx1 -j 36 -N 1 "$memory" | tr -d ' \n')"
rm -f "$WINEPREFIX/dosdevices/com5" "$WINEPREFIX/dosdevices/com15"
echo "test-windows: tidewren-cli and the DLL against the emulator passed ($(elapsed "$started"))"
"$root/tests/windows/window_test.sh" "$build" "$linux_build/sim/tidewren-sim"

# --- A write the line stops taking ------------------------------------------
# The reader holds a pseudo-terminal and reads nothing until its input ends;
# then it counts what arrived, which must be what the write reported.
started=$(date +%s)
mkfifo "$work/reader.in"
"$build/unread_pty" <"$work/reader.in" >"$work/reader.out" 2>&1 &
reader_pid=$!
exec 7>"$work/reader.in"
if ! pty=$(wait_for_sim_port "$work/reader.out" "$reader_pid"); then
  echo "test-windows: the unread pseudo-terminal did not start:" >&2
  cat "$work/reader.out" >&2
  exit 1
fi
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com6"
report=$(under_wine "$bin/tidewren_short_write.exe" COM6 | tr -d '\r')
echo "test-windows: $report"
exec 7>&-
wait "$reader_pid"
reader_pid=
arrived=$(sed -n 2p "$work/reader.out")
rm -f "$WINEPREFIX/dosdevices/com6"
expect "bytes that arrived, as the write reported" "written $arrived of 1048576" "$report"
echo "test-windows: short write passed ($(elapsed "$started"))"
mapfile -t packages < <("$root/scripts/package-windows.sh" x86_64) && "$root/tests/windows/installer_test.sh" "$runner" "${packages[@]}"  # the 64-bit zip and installer
