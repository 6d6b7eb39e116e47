#!/usr/bin/env bash
# Installs what is missing, builds the Debian packages with dpkg-buildpackage
# from a copy of the sources and checks them (tests/package/deb_test.sh).
# Nothing is written into the checkout. DEB_BUILD_OPTIONS passes through
# (CI: "nocheck parallel=N").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --package
started=$SECONDS
bash "$root/tests/package/deb_test.sh" "$root"
echo "package-test: $((SECONDS - started)) s"
