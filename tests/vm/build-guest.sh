#!/usr/bin/env bash
# Builds what the serial-driver VM boots: Debian's own kernel (the package is
# downloaded and unpacked, never installed on this machine) and an initramfs
# with busybox, tidewren-cli and tidewren-sim from BUILD_DIR with the
# libraries they load, the kernel modules of the three drivers under test, and
# the guest's scripts.
# Usage: tests/vm/build-guest.sh BUILD_DIR OUT_DIR
# Leaves OUT_DIR/vmlinuz and OUT_DIR/initrd.gz.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The modules the guest loads, each after those it depends on (resolved below).
wanted_modules=(
  virtio_pci virtio_console 9pnet_virtio 9p  # results and control channel
  xhci-pci ftdi_sio                           # the FTDI adapter on QEMU's xHCI
  dummy_hcd u_serial usb_f_acm g_serial cdc-acm  # a CDC-ACM gadget against its host driver
)

# The package of the kernel linux-image-amd64 stands for now.
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}

# Downloads PACKAGE into the current directory; true when it came.
download() { apt-get download -q "$1" 2>&1 | grep -v '^W: Download is performed unsandboxed' >&2 || true; ls "$1"_*.deb >/dev/null 2>&1; }

# Package lists that name a kernel the mirror has since replaced cannot
# fetch it: they are brought up to date once, then asked again.
refresh_package_lists() {
  local as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get update -q >&2
}

fetch_kernel() {
  local package
  package=$(kernel_package)
  if [[ -z $package || ! -f $out/kernel/$package.stamp ]]; then
    rm -rf "$out/kernel" && mkdir -p "$out/kernel"
    if [[ -z $package ]] || ! (cd "$out/kernel" && download "$package"); then
      refresh_package_lists
      package=$(kernel_package)
      [[ -n $package ]] || { echo "build-guest: no linux-image-amd64 in the package lists" >&2; return 1; }
      (cd "$out/kernel" && download "$package") || { echo "build-guest: could not download $package" >&2; return 1; }
    fi
    local deb
    deb=$(ls "$out/kernel/$package"_*.deb)
    dpkg-deb -x "$deb" "$out/kernel/root"
    rm -f "$deb"
    touch "$out/kernel/$package.stamp"
  fi
  kernel_root=$out/kernel/root
  kernel_release=$(ls "$kernel_root/lib/modules" | head -n 1)
  cp "$kernel_root/boot/vmlinuz-$kernel_release" "$out/vmlinuz"
}

# Prints the path of module NAME (dashes and underscores alike).
module_file() {
  find "$kernel_root/lib/modules/$kernel_release/kernel" -name "$1.ko" -o -name "${1//-/_}.ko" -o -name "${1//_/-}.ko" |
    head -n 1
}

# Appends NAME's file to `ordered` after its dependencies, once.
declare -A placed=()
ordered=()
place_module() {
  local file dep
  file=$(module_file "$1")
  [[ -n $file ]] || { echo "build-guest: module $1 not in the kernel package" >&2; exit 1; }
  [[ -n ${placed[$file]:-} ]] && return 0
  placed[$file]=1
  for dep in $(modinfo -F depends "$file" | tr ',' ' '); do place_module "$dep"; done
  ordered+=("$file")
}

# Copies PROGRAM and every library it loads, at their own paths.
copy_with_libraries() {
  local program=$1 target=$2 lib
  install -D -m 0755 "$program" "$root$target"
  for lib in $(ldd "$program" | awk '/=> \// {print $3} /^[ \t]*\/[^ ]+ \(/ {print $1}'); do
    [[ -e $root$lib ]] || install -D -m 0755 "$(readlink -f "$lib")" "$root$lib"
  done
}

fetch_kernel
root=$out/initramfs
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,out,lib/modules}
install -m 0755 /bin/busybox "$root/bin/busybox"
copy_with_libraries "$build/cli/tidewren-cli" /bin/tidewren-cli
copy_with_libraries "$build/sim/tidewren-sim" /bin/tidewren-sim
for module in "${wanted_modules[@]}"; do place_module "$module"; done
for file in "${ordered[@]}"; do
  cp "$file" "$root/lib/modules/"
  basename "$file" >>"$root/lib/modules/order"
done
install -m 0755 "$here/guest-init.sh" "$root/init"
install -m 0755 "$here/port-steps.sh" "$root/bin/port-steps"
(cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 >"$out/initrd.gz"
echo "build-guest: kernel $kernel_release, ${#ordered[@]} modules, initrd $(($(stat -c %s "$out/initrd.gz") / 1024)) KiB"
