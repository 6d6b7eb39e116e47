#!/usr/bin/env bash
# Makes what a Windows user downloads, for one architecture: the portable zip
# and the installer (cmake/windows_packages.cmake), in
# build-windows-ARCH/packages/, which is emptied first. Builds what is not
# built with scripts/build-windows.sh (further options go to it, e.g.
# -DTIDEWREN_BUILD_TESTS=OFF for a build of the shipped programs alone) and
# installs NSIS when it is missing. Prints the packages' paths, one per line;
# everything else goes to standard error.
# Usage: scripts/package-windows.sh [x86_64|i686] [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-x86_64}
shift || true
build=$root/build-windows-$arch
packages=$build/packages

source "$root/scripts/debian-packages.sh"
install_missing_packages nsis

"$root/scripts/build-windows.sh" "$arch" "$@" >&2
rm -rf "$packages"
(cd "$build" && cpack -G "ZIP;NSIS" -B "$packages" >&2)
rm -rf "$packages/_CPack_Packages"  # CPack's staging trees
find "$packages" -maxdepth 1 -type f \( -name '*.zip' -o -name '*.exe' \) | sort
