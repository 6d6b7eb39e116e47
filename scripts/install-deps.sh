#!/usr/bin/env bash
# Installs the Debian packages that are missing, through apt-get (with sudo
# when not root): what building and running the library, tidewren-cli and
# tidewren-sim needs, and with options what more a task needs.
# Usage: scripts/install-deps.sh [--window] [--tests] [--package] [--fuzz] [--docs] [--vm]
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libudev-dev                      # tidewren-cli ports: device enumeration
  nlohmann-json3-dev libcli11-dev  # tidewren-cli: JSON, and its command line
)
# The window, and its SVG icon: most of what a first run installs.
window_packages=(qt6-base-dev libqt6svg6)
# What the tests add.
test_packages=(
  googletest libgtest-dev libgmock-dev
  xvfb xauth libxcb1-dev x11-utils  # the window under a real X server: its input test, its place
  xdotool                 # the window driven by keystrokes
  procps                  # ps: the shell tests' check that nothing they started is left
  desktop-file-utils appstream groff-base man-db bash-completion  # the data files' checks
  zsh fish                # tidewren-cli's zsh and fish completions
  umockdev                # tidewren-cli ports with a faked USB adapter
)
for option in "$@"; do
  case $option in
    --window) packages+=("${window_packages[@]}") ;;
    --tests) packages+=("${window_packages[@]}" "${test_packages[@]}") ;;
    # dpkg-buildpackage with debhelper (the build needs the window's packages) and
    # lintian; the package test adds Xvfb for the window and the data files' validators.
    --package) packages+=("${window_packages[@]}" debhelper dpkg-dev lintian
                          xvfb xauth desktop-file-utils appstream) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # docs/screenshot.sh: Xvfb, a window manager and screen grabs
    --docs) packages+=("${window_packages[@]}" xvfb xauth openbox x11-apps x11-utils netpbm) ;;
    # scripts/test-real-serial.sh: QEMU, and what the guest image is made of
    # (the guest's kernel is downloaded as a package, never installed here)
    --vm) packages+=(qemu-system-x86 busybox-static kmod cpio jq) ;;
    *) echo "install-deps: unknown option $option (--window, --tests, --package, --fuzz, --docs, --vm)" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/debian-packages.sh"
install_missing_packages "${packages[@]}"
