#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
"$root/scripts/build.sh" "$root/build" -DTIDEWREN_BUILD_TESTS=ON -DTIDEWREN_BUILD_APP=ON
cd "$root/build"
# Twice as many tests as cores: most real-time tests spend their time waiting
# on the 2400-baud line and the protocol's pauses, not on a core.
ctest --output-on-failure -j"$((2 * $(nproc)))" --timeout 300
