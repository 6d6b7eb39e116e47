#!/usr/bin/env bash
# Configures and builds out of tree.
# Usage: scripts/build.sh [build-dir] [--target NAME]... [cmake options...]
# Without --target it builds everything, tests included; with it, only the
# named targets and what they need.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$root/build"}
shift || true
targets=()
options=()
while [[ $# -gt 0 ]]; do
  if [[ $1 == --target ]]; then
    [[ $# -ge 2 ]] || { echo "build: --target needs a name" >&2; exit 2; }
    targets+=("$2")
    shift 2
  else
    options+=("$1")
    shift
  fi
done
# Optimised, with debug information as line tables only (-g1): backtraces,
# the sanitizers and a debugger's stepping still name files and lines, and
# full debug information costs a third of the compile time. A build for a
# debugger that shows variables: -DCMAKE_BUILD_TYPE=Debug.
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  "${options[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" ${targets[@]+--target "${targets[@]}"}
