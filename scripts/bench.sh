#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks against tidewren-sim.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DTIDEWREN_BUILD_TESTS=OFF -DTIDEWREN_BUILD_APP=OFF --target tidewren-bench
"$root/build/bench/tidewren-bench" "$@"
