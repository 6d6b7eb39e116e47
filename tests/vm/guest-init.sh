#!/bin/busybox sh
# The serial-driver VM's first process: loads the drivers, brings up the
# three ports under test and runs the port steps on each of them at once,
# writing what they saw to the host's folder /out, then powers off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
# Nothing is mounted over /tmp: the programs find their libraries at the
# paths they were built with, a build directory under /tmp included.
# Kernel messages stay off the console: the test UART is the only one.
dmesg -n 1

while read -r module; do
  insmod "/lib/modules/$module" || echo "guest: insmod $module failed"
done </lib/modules/order

# The console is a virtio port; the host reads it as the guest's log.
[ -c /dev/hvc0 ] && exec >/dev/hvc0 2>&1
echo "guest: up after $(cut -d' ' -f1 /proc/uptime) s"
mount -t 9p -o trans=virtio,version=9p2000.L out /out || { echo "guest: no /out"; poweroff -f; }

# The control port named NAME, through which the host serves that driver's device.
control_port() {
  for port in /sys/class/virtio-ports/*; do
    [ "$(cat "$port/name" 2>/dev/null)" = "$1" ] && { echo "/dev/${port##*/}"; return 0; }
  done
  return 1
}

# Waits up to 20 s for a device node to appear.
wait_for() {
  n=0
  while [ ! -c "$1" ] && [ $n -lt 200 ]; do sleep 0.1; n=$((n + 1)); done
  [ -c "$1" ]
}

. /out/guest.conf  # DRIVERS: which of uart, ftdi, acm to run
for driver in $DRIVERS; do
  case $driver in
    uart) port=/dev/ttyS0 control=$(control_port ctl-uart) ;;
    ftdi) port=/dev/ttyUSB0 control=$(control_port ctl-ftdi) ;;
    acm) port=/dev/ttyACM0 control=local:/dev/ttyGS0 ;;
  esac
  if wait_for "$port"; then
    # Written in memory, then copied: what the commands write meets no
    # quirk of the shared folder's file system.
    mkdir -p "/out/$driver"
    (DEVICE_CONTROL=$control port-steps "$driver" "$port" "/tmp/$driver"
      cp -a "/tmp/$driver/." "/out/$driver/") >"/out/$driver/steps.log" 2>&1 &
  else
    echo "guest: $port did not appear; the kernel said:"
    dmesg | tail -n 20
  fi
done
wait
echo "guest: done after $(cut -d' ' -f1 /proc/uptime) s"
sync
poweroff -f
