#!/usr/bin/env bash
# Runs tidewren-cli through the kernel's own serial drivers, as users' cables
# reach it: in a VM (Debian's kernel under QEMU) on the 8250 UART, an FTDI
# USB adapter (ftdi_sio) and CDC-ACM (cdc_acm against a USB gadget), with
# tidewren-sim as the dive computer; or, with TIDEWREN_TEST_PORT set, on that
# port with a real dive computer behind it.
#
# Usage: scripts/test-real-serial.sh [--built] [BUILD_DIR]
#   --built       BUILD_DIR is built already (as under ctest): build nothing
#   BUILD_DIR     default build/; tidewren-cli and tidewren-sim are built there
# Environment:
#   TIDEWREN_TEST_PORT=/dev/ttyUSB0  a real dive computer on that port instead
#                 of the VM: read only (probe, read, a dump twice, dives) ...
#   TIDEWREN_TEST_WRITES=1  ... and also set-model to the other model and
#                 back and a restore of one byte and back, the dive computer
#                 left as it was found (its dump after equals its dump before)
#   TIDEWREN_VM_DRIVERS="uart ftdi acm"  which drivers the VM runs
#   TIDEWREN_VM_TIMEOUT=600  the VM's run ends after this many seconds
# Results go to BUILD_DIR/real-serial/; the table of checks is printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
built=0
[[ ${1:-} == --built ]] && { built=1; shift; }
build=${1:-$root/build}
results=$build/real-serial

"$root/scripts/install-deps.sh" --vm
if [[ $built -eq 0 ]]; then
  "$root/scripts/build.sh" "$build" --target tidewren-cli --target tidewren-sim
fi
build=$(cd "$build" && pwd)
export PATH="$build/cli:$build/sim:$PATH"

# The dive computer behind a real cable: the same steps, judged as a real
# device's (no faults can be made, nothing is known of its memory beforehand).
if [[ -n ${TIDEWREN_TEST_PORT:-} ]]; then
  rm -rf "$results" && mkdir -p "$results"
  echo "real-serial: $TIDEWREN_TEST_PORT, writes ${TIDEWREN_TEST_WRITES:+allowed}${TIDEWREN_TEST_WRITES:-not allowed}"
  DEVICE_CONTROL=none "$root/tests/vm/port-steps.sh" cable "$TIDEWREN_TEST_PORT" "$results/cable"
  status=0
  "$root/tests/vm/judge.sh" cable "$results" - cable || status=$?
  if [[ $status -ne 0 ]]; then
    echo "real-serial: a check failed. Each step's output and packet trace are in $results/cable" \
      "(STEP.err, STEP.trace): send them with the table above when you report it."
  fi
  exit "$status"
fi

read -r -a drivers <<<"${TIDEWREN_VM_DRIVERS:-uart ftdi acm}"
started=$SECONDS
rm -rf "$results" && mkdir -p "$results/reference"

# What the emulator holds as it starts, and the dives it gives over a
# pseudo-terminal: what every driver must deliver alike.
reference() {
  local dir=$results/reference port sim
  tidewren-sim --no-announce --save "$dir/initial.mem" >"$dir/port" &
  sim=$!
  local n=0
  while [[ ! -s $dir/port ]] && ((n++ < 100)); do sleep 0.05; done
  port=$(cat "$dir/port")
  tidewren-cli --port "$port" --quiet dives -o "$dir/dives.json"
  kill -TERM "$sim"
  wait "$sim"
}
reference

"$root/tests/vm/build-guest.sh" "$build" "$build/vm-guest"
echo "real-serial: guest ready after $((SECONDS - started)) s; booting for ${drivers[*]}"
vm_status=0
"$root/tests/vm/run-vm.sh" "$build" "$build/vm-guest" "$results/vm" "${drivers[@]}" || vm_status=$?
echo "real-serial: the guest said:"
sed 's/^/  /' "$results/vm/guest.log" 2>/dev/null || true

status=0
echo "real-serial: results by driver"
"$root/tests/vm/judge.sh" vm "$results/vm/share" "$results/reference" "${drivers[@]}" || status=1
traced=()
for driver in "${drivers[@]}"; do [[ $driver == acm ]] || traced+=("$driver"); done
if [[ ${#traced[@]} -gt 0 ]]; then
  echo "real-serial: what the drivers programmed (QEMU's trace)"
  "$root/tests/vm/check-trace.sh" "$results/vm/trace.log" "${traced[@]}" || status=1
fi
[[ $vm_status -eq 0 ]] || { echo "real-serial: the VM ended with status $vm_status" >&2; status=1; }
echo "real-serial: $((SECONDS - started)) s in all; records in $results"
[[ $status -eq 0 ]] && echo "real-serial: passed" || echo "real-serial: FAILED" >&2
exit "$status"
