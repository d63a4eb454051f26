#!/usr/bin/env bash
# The host side of the vm_kernel_hid_windows test: the Windows build's
# library on its own backend against the kernel's uhid devices, through
# wine's HID stack, compared with the Linux build (qzdev_vm_wine_test).
#
# The VM shares the host's root file system read-only over 9p and runs the
# host's own wine, udevd and Xvfb chrooted into it; a second, writable share
# (WORK/share) holds a copy of the wine prefix, made here once per build tree
# with the one registry value wine's HID bus needs to use udev. Debian's kernel and
# its virtio, 9p and HID modules come as for vm_kernel_hid (vm_common.sh). Every
# reason the test cannot run is a failure, never a pass.
#
#   run_wine_vm_test.sh --test FILE --linux-client FILE --windows-client FILE
#                       --models DIR --work DIR
#
# Environment: QZDEV_VM_KERNEL_ROOT as for vm_kernel_hid; QZDEV_VM_TIMEOUT,
# seconds the VM may run (default 600); QZDEV_WINE, the wine loader
# (default /usr/lib/wine/wine64); QZDEV_VM_DEBUG=1, the library's trace
# lines of both runs on the console.
set -euo pipefail

test= linux_client= windows_client= models= work=
while [ $# -gt 0 ]; do
    case "$1" in
    --test) test=$2; shift 2 ;;
    --linux-client) linux_client=$2; shift 2 ;;
    --windows-client) windows_client=$2; shift 2 ;;
    --models) models=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "run_wine_vm_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

name=vm_kernel_hid_windows
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../vm_common.sh"

for f in "$test" "$linux_client"; do
    [ -x "$f" ] || fail "no Linux test program at '$f' (the Linux build's qzdev_vm_wine_test and qzdev_vm_client:" \
        "configure the Windows build with -DQZDEV_LINUX_BUILD_DIR, as scripts/dev windows does)"
done
[ -f "$windows_client" ] || fail "no Windows client at '$windows_client'"
[ -d "$models" ] || fail "no model directory at '$models'"
[ -n "$work" ] || fail "no work directory given"
# The VM sees the host's files at the same paths.
case "$test$linux_client$windows_client$models$work" in *" "*) fail "paths with spaces are not passed to the VM" ;; esac
mkdir -p "$work"
work=$(cd "$work" && pwd)
vm_timeout=${QZDEV_VM_TIMEOUT:-600}
wine=${QZDEV_WINE:-/usr/lib/wine/wine64}
started=$SECONDS

vm_host_tools
need Xvfb xvfb
need udevadm udev
[ -x /lib/systemd/systemd-udevd ] || fail "no /lib/systemd/systemd-udevd: install Debian's udev (bash scripts/dev deps)"
[ -x "$wine" ] || fail "no wine loader at $wine: install Debian's wine64 (bash scripts/dev deps)"

# --- kernel -----------------------------------------------------------------
modules="drivers/virtio/virtio_ring drivers/virtio/virtio drivers/virtio/virtio_pci_modern_dev
    drivers/virtio/virtio_pci_legacy_dev drivers/virtio/virtio_pci fs/netfs/netfs fs/fscache/fscache
    net/9p/9pnet net/9p/9pnet_virtio fs/9p/9p drivers/hid/hid drivers/hid/uhid drivers/hid/hid-generic"
# shellcheck disable=SC2086  # one module path a word
vm_kernel "$work/kernel-cache" $modules

# --- wine prefix ------------------------------------------------------------
# Made on the host once: inside the emulated machine it would take minutes.
# Without "Enable SDL"=0 wine's HID bus tries SDL first and never starts its
# udev bus; "DisableInput"=1 keeps the VM's /dev/input devices out of it.
# Each run gets a fresh copy of it on the work share: wine keeps the device
# interfaces it saw in the registry of the prefix.
share="$work/share"
prefix="$work/prefix"
mkdir -p "$share"
if [ ! -f "$prefix/.qzdev-ready" ]; then
    t0=$SECONDS
    rm -rf "$prefix"
    # The server's socket folder, which outlives the server, in a folder
    # removed after it.
    wine_tmp="$work/wine-tmp"
    mkdir -p "$wine_tmp"
    (
        export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$wine_tmp
        unset DISPLAY
        key='HKLM\System\CurrentControlSet\Services\winebus'
        "$wine" wineboot --init &&
            "$wine" reg add "$key" /v "Enable SDL" /t REG_DWORD /d 0 /f &&
            "$wine" reg add "$key" /v DisableInput /t REG_DWORD /d 1 /f &&
            "$(dirname "$wine")/wineserver" -w
    ) </dev/null >"$work/prefix.log" 2>&1 || { cat "$work/prefix.log"; fail "making the wine prefix $prefix failed"; }
    rm -rf "$wine_tmp"
    touch "$prefix/.qzdev-ready"
    note "wine prefix made in $((SECONDS - t0)) s"
fi
rm -rf "$share/home" "$share/prefix"
cp -a "$prefix" "$share/prefix"

# --- initramfs --------------------------------------------------------------
stage="$work/initramfs"
rm -rf "$stage"
mkdir -p "$stage"/{bin,lib/modules,proc,sys,root}
cp "$busybox" "$stage/bin/busybox"
cp "$here/init.sh" "$stage/init"
chmod 755 "$stage/init" "$stage/bin/busybox"
names=
for m in $modules; do
    vm_module "$m" "$stage/lib/modules/${m##*/}.ko"
    names="$names ${m##*/}"
done
cat >"$stage/vm.env" <<ENV
modules="$names"
work=$share
inside=$here/inside.sh
arguments="$share $test $models $linux_client $wine $windows_client"
export QZDEV_VM_DEBUG=${QZDEV_VM_DEBUG:-0}
ENV
vm_initramfs "$stage" "$work/initramfs.cpio"

# --- boot -------------------------------------------------------------------
# -cpu max as such crashes wine under software emulation (SMAP): without it.
vm_boot_and_judge -cpu max,-smap -m 2048 \
    -virtfs local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$share,mount_tag=work,security_model=none,multidevs=remap"
