#!/usr/bin/env bash
# Boots the serial-driver VM once and runs the port steps in it on the three
# drivers at once: the 8250 UART (QEMU's 16550 on a host pseudo-terminal), an
# FTDI adapter (QEMU's usb-serial, the guest's ftdi_sio) and CDC-ACM
# (dummy_hcd + g_serial in the guest against cdc_acm). tidewren-sim serves
# the UART's and the adapter's far ends here on the host, started and stopped
# as the guest asks over a virtio port of its own for each; the CDC-ACM
# gadget's emulator runs in the guest. QEMU traces what the drivers program
# into the UART and the adapter (trace.log).
# Usage: tests/vm/run-vm.sh BUILD_DIR GUEST_DIR OUT_DIR [DRIVER...]
# Every wait is bounded: the whole run ends after TIDEWREN_VM_TIMEOUT seconds
# (default 600) at the latest.
set -euo pipefail
build=$(cd "$1" && pwd)
guest=$(cd "$2" && pwd)
out=$3
shift 3
drivers=("$@")
[[ ${#drivers[@]} -gt 0 ]] || drivers=(uart ftdi acm)
sim=$build/sim/tidewren-sim
limit=${TIDEWREN_VM_TIMEOUT:-600}

rm -rf "$out"
mkdir -p "$out/share"
out=$(cd "$out" && pwd)
share=$out/share
echo "DRIVERS='${drivers[*]}'" >"$share/guest.conf"
for d in uart ftdi; do mkfifo "$out/ctl-$d.in" "$out/ctl-$d.out"; done
# What the UART's registers and the adapter's control requests and transfers
# show: tests/vm/check-trace.sh reads it.
printf '%s\n' 'serial_*' 'usb_serial_*' usb_packet_state_change >"$out/trace-events"

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

accel=tcg
[[ -w /dev/kvm ]] && accel=kvm
timeout --kill-after=10 "$limit" qemu-system-x86_64 \
  -accel "$accel" -m 512 -smp 2 -display none -no-reboot -nodefaults \
  -kernel "$guest/vmlinuz" -initrd "$guest/initrd.gz" \
  -append "console=hvc0 quiet panic=-1" \
  -chardev pty,id=uart -serial chardev:uart \
  -device qemu-xhci,id=xhci -chardev pty,id=ftdi -device usb-serial,bus=xhci.0,chardev=ftdi \
  -device virtio-serial-pci \
  -chardev file,id=console,path="$out/guest.log" -device virtconsole,chardev=console \
  -chardev pipe,id=ctl-uart,path="$out/ctl-uart" -device virtserialport,chardev=ctl-uart,name=ctl-uart \
  -chardev pipe,id=ctl-ftdi,path="$out/ctl-ftdi" -device virtserialport,chardev=ctl-ftdi,name=ctl-ftdi \
  -fsdev local,id=share,path="$share",security_model=none \
  -device virtio-9p-pci,fsdev=share,mount_tag=out \
  -trace "events=$out/trace-events,file=$out/trace.log" \
  >"$out/qemu.err" 2>&1 &
qemu=$!
pids+=("$qemu")

# The host end of chardev LABEL, from QEMU's "char device redirected to
# /dev/pts/N (label LABEL)".
pty_of() {
  local n=0 path=
  while [[ -z $path ]] && ((n++ < 100)) && kill -0 "$qemu" 2>/dev/null; do
    path=$(sed -n "s/.*redirected to \(\/dev\/pts\/[0-9]*\) (label $1).*/\1/p" "$out/qemu.err")
    [[ -n $path ]] || sleep 0.1
  done
  [[ -n $path ]] || { echo "run-vm: QEMU gave no port for $1" >&2; cat "$out/qemu.err" >&2; return 1; }
  echo "$path"
}

# Serves the guest's requests for DRIVER's device on PTY: "start [OPTIONS]"
# (re)starts tidewren-sim there with them, "stop" ends it; each is answered
# "ok" once done. The pseudo-terminal stays held between two emulators so
# that QEMU never sees its far end close (it would drop the guest's bytes
# until it looked again).
serve_device() {
  local driver=$1 pty=$2 request sim_pid= n=0 hold from to
  local dir=$share/$driver
  mkdir -p "$dir"
  trap '[[ -z $sim_pid ]] || kill -TERM "$sim_pid"; exit 0' TERM
  exec {hold}<>"$pty" {from}<"$out/ctl-$driver.out" {to}>"$out/ctl-$driver.in"
  while read -r -u "$from" request; do
    if [[ -n $sim_pid ]]; then
      kill -TERM "$sim_pid"
      wait "$sim_pid" || true
      sim_pid=
    fi
    if [[ $request == start* ]]; then
      n=$((n + 1))
      read -r -a options <<<"${request#start}"
      "$sim" --port "$pty" --log --save "$dir/device-$n.mem" "${options[@]}" \
        >"$dir/device-$n.path" 2>"$dir/device-$n.log" &
      sim_pid=$!
      local waited=0
      while [[ ! -s $dir/device-$n.path ]] && ((waited++ < 100)) && kill -0 "$sim_pid" 2>/dev/null; do sleep 0.05; done
    fi
    echo ok >&"$to"
  done
  [[ -z $sim_pid ]] || { kill -TERM "$sim_pid"; wait "$sim_pid" || true; }
}

serve_device uart "$(pty_of uart)" &
pids+=($!)
serve_device ftdi "$(pty_of ftdi)" &
pids+=($!)

started=$SECONDS
status=0
wait "$qemu" || status=$?
echo "run-vm: the guest ran $((SECONDS - started)) s (QEMU exit $status)"
[[ $status -ne 124 && $status -ne 137 ]] || echo "run-vm: stopped after $limit s" >&2
exit "$status"
