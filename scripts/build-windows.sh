#!/usr/bin/env bash
# Cross-builds the library (libtidewren.dll with its import library), the
# window (tidewren.exe, on the Win32 API), tidewren-cli and the unit tests for
# Windows with mingw-w64, into build-windows-ARCH/ (the programs and the DLL
# in its bin/ folder). Installs the cross compiler and the icon's tools
# (rsvg-convert, icotool) when they are missing.
# Usage: scripts/build-windows.sh [x86_64|i686] [--target NAME]... [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-x86_64}
shift || true
case $arch in
  x86_64) package=g++-mingw-w64-x86-64-posix ;;
  i686) package=g++-mingw-w64-i686-posix ;;
  *) echo "build-windows: unknown architecture '$arch' (x86_64 or i686)" >&2; exit 2 ;;
esac
source "$root/scripts/debian-packages.sh"
install_missing_packages "$package" googletest cmake make nlohmann-json3-dev libcli11-dev librsvg2-bin icoutils

# The same build as on Linux (scripts/build.sh: line tables only, which is
# what backtraces under Wine need), with the cross toolchain and the target's
# own GoogleTest.
exec "$root/scripts/build.sh" "$root/build-windows-$arch" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
  -DTIDEWREN_BUILD_APP=ON \
  -DTIDEWREN_GTEST_SOURCE_DIR=/usr/src/googletest \
  "$@"
