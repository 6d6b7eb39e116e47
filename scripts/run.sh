#!/usr/bin/env bash
# Installs what is missing, builds, and shows what there is to run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
cat <<MSG
Built in $root/build:
  libtidewren.so   the device link with its C interface (link/include/tidewren/sapi.h)
MSG
