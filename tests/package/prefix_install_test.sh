#!/usr/bin/env bash
# The install rules, checked as a user of the installed tree would: `cmake
# --install --prefix` into /usr/local and /opt/tidewren (under DESTDIR) gives
# a pkg-config file whose -I and -L name the installed directories, and
# programs that start without LD_LIBRARY_PATH on the library installed with
# them. (The Debian packages are checked by deb_test.sh.)
#
# Usage: prefix_install_test.sh BUILD-DIR VERSION LIBDIR WINDOW(yes|no)
#   LIBDIR: the build's CMAKE_INSTALL_LIBDIR; WINDOW: whether the window is built.
set -uo pipefail

build=$(realpath "$1")
version=$2
libdir=$3
window=$4

# shellcheck source=../support/fail.sh
source "$(dirname "$0")/../support/fail.sh"
note() { echo "-- $*"; }

for tool in cmake pkg-config readelf ldd; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: $tool is missing (scripts/install-deps.sh --tests installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The window may save settings: keep that in here.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset LD_LIBRARY_PATH PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR

programs=(tidewren-cli tidewren-sim)
[[ $window == yes ]] && programs+=(tidewren)

for prefix in /usr/local /opt/tidewren; do
  dest=$work/dest${prefix//\//-}
  note "cmake --install --prefix $prefix (DESTDIR $dest)"
  if ! DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    fail "cmake --install --prefix $prefix: $(cat "$work/install.log")"
    continue
  fi
  tree=$dest$prefix
  pc=$tree/$libdir/pkgconfig/tidewren.pc
  if [[ ! -f $pc ]]; then
    fail "--prefix $prefix: no $libdir/pkgconfig/tidewren.pc"
  else
    [[ $(PKG_CONFIG_LIBDIR=${pc%/*} pkg-config --variable=prefix tidewren) == "$prefix" ]] ||
      fail "--prefix $prefix: tidewren.pc's prefix is $(grep '^prefix=' "$pc")"
    [[ $(PKG_CONFIG_LIBDIR=${pc%/*} pkg-config --modversion tidewren) == "$version" ]] ||
      fail "--prefix $prefix: tidewren.pc's version is $(grep '^Version:' "$pc")"
    cflags=$(PKG_CONFIG_LIBDIR=${pc%/*} PKG_CONFIG_SYSROOT_DIR=$dest pkg-config --cflags-only-I tidewren)
    libs=$(PKG_CONFIG_LIBDIR=${pc%/*} PKG_CONFIG_SYSROOT_DIR=$dest pkg-config --libs-only-L tidewren)
    include=$(sed -n 's/^-I\([^ ]*\) *$/\1/p' <<<"$cflags")
    libpath=$(sed -n 's/^-L\([^ ]*\) *$/\1/p' <<<"$libs")
    [[ -f $include/tidewren/sapi.h ]] || fail "--prefix $prefix: '$cflags' does not lead to tidewren/sapi.h"
    [[ -e $libpath/libtidewren.so ]] || fail "--prefix $prefix: '$libs' does not lead to libtidewren.so"
  fi
  # Every program starts from the prefix on its own, on the library installed with it.
  for p in "${programs[@]}"; do
    exe=$tree/bin/$p
    [[ -x $exe ]] || { fail "--prefix $prefix: no bin/$p"; continue; }
    if grep -q 'NEEDED.*libtidewren' <(readelf -d "$exe"); then
      resolved=$(ldd "$exe" | awk '/libtidewren/ {print ($3 == "not" ? "nowhere (not found)" : $3)}')
      [[ $resolved == "$tree"/* ]] ||
        fail "--prefix $prefix: bin/$p loads libtidewren from '$resolved'"
    fi
  done
  out=$("$tree/bin/tidewren-cli" --version 2>&1)
  [[ $out == "tidewren-cli $version" ]] || fail "--prefix $prefix: tidewren-cli --version: '$out'"
  if [[ $window == yes ]]; then
    out=$(QT_QPA_PLATFORM=offscreen "$tree/bin/tidewren" --version 2>&1)
    [[ $out == "tidewren $version" ]] || fail "--prefix $prefix: tidewren --version: '$out'"
  fi
done

if [[ $failures -gt 0 ]]; then
  echo "prefix install test: $failures check(s) failed" >&2
  exit 1
fi
echo "prefix install test: the installs under /usr/local and /opt/tidewren are as they should be"
