#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks against tidewren-sim:
# the link's jobs against the protocol's floor; then tidewren-cli's jobs as
# whole processes (set-model with its backup and with --no-backup, write, dump,
# restore, undo, dives, probe) in rounds whose order alternates, each printed
# with the exchanges it made against the least it needs, and its wall time
# against the floor of that least work; and set-model's backup against
# --no-backup.
# With --window first: the window's start to its first map on an X server
# (Xvfb), against a bare Qt window with the same controls, in pairs whose
# order alternates (A B, then B A).
# Usage: scripts/bench.sh [--runs N] [--latency MS] [--dives N]
#        scripts/bench.sh --window [--runs N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${1:-} == --window ]]; then
  shift
  "$root/scripts/install-deps.sh" --window
  source "$root/scripts/debian-packages.sh"
  install_missing_packages xvfb xauth libxcb1-dev
  "$root/scripts/build.sh" "$root/build" -DTIDEWREN_BUILD_APP=ON \
    --target tidewren_app --target tidewren-window-bench --target tidewren-bare-window
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/run" "$work/config"
  # Settings and announcements of its own: the user's are neither read nor changed.
  XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config \
    xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
    "$root/build/bench/tidewren-window-bench" "$@" \
    "$root/build/app/tidewren" --vs "$root/build/bench/tidewren-bare-window"
  exit
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DTIDEWREN_BUILD_TESTS=OFF -DTIDEWREN_BUILD_APP=OFF --target tidewren-bench
"$root/build/bench/tidewren-bench" "$@"
