#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --tests
"$root/scripts/build.sh" "$root/build" -DTIDEWREN_BUILD_TESTS=ON -DTIDEWREN_BUILD_APP=ON
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" --timeout 300
