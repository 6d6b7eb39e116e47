#!/usr/bin/env bash
# Runs COMMAND on an X server of its own (Xvfb) and ends the server after it;
# exits with COMMAND's status.
#
# Usage: on_x_server.sh SCREEN-WxH COMMAND...
set -uo pipefail
# shellcheck source=x_window.sh
source "$(dirname "$0")/x_window.sh"
screen=$1
shift
dir=$(mktemp -d)
xvfb_pid=
trap 'stop "$xvfb_pid"; rm -rf "$dir"' EXIT
start_x_server "$dir" "$screen" || { echo "on_x_server: Xvfb did not start" >&2; exit 1; }
"$@"
