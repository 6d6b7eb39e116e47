#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those
# that are missing. Runs apt-get through sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev libgmock-dev
  qt6-base-dev qt6-serialport-dev
  xvfb xauth libxcb1-dev
  dpkg-dev file  # cpack -G DEB with dpkg-shlibdeps, and the package test
  libqt6svg6 desktop-file-utils appstream groff-base man-db bash-completion
  libudev-dev umockdev  # tidewren-cli ports: device enumeration, and its test with a faked device
  nlohmann-json3-dev libcli11-dev  # tidewren-cli: JSON, and its command line
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi
if [[ "${1:-}" == "--docs" ]]; then  # docs/screenshot.sh: a window manager and screen grabs
  packages+=(openbox x11-apps x11-utils netpbm)
fi

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/debian-packages.sh"
install_missing_packages "${packages[@]}"
