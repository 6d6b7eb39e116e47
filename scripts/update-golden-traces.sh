#!/usr/bin/env bash
# Rewrites the golden packet traces (tests/golden/traces/) from this tree's
# link and emulator, on purpose: after a change to what goes on the line, its
# order or its pauses. Review the difference (git diff) before committing it.
# Usage: scripts/update-golden-traces.sh [build-dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$root/build"}
"$root/scripts/install-deps.sh" --tests
"$root/scripts/build.sh" "$dir" -DTIDEWREN_BUILD_TESTS=ON --target tidewren_golden_trace_tests
TIDEWREN_UPDATE_GOLDEN=1 "$dir/tests/golden/tidewren_golden_trace_tests" --gtest_filter='Exchanges/*' --gtest_brief=1
git -C "$root" status --short -- tests/golden/traces
