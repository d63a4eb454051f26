#!/usr/bin/env bash
# The host side of the vm_kernel_hid test: fetches Debian's kernel into a
# cache of the build tree (once), builds a busybox initramfs holding the
# test program with the shared libraries it loads, the model recordings and
# the HID modules, boots it
# under qemu's software emulation, and judges the run by the program's
# summary line on the serial console. Every reason it cannot run is a
# failure, never a pass.
#
#   run_vm_test.sh --program FILE --tool FILE --models DIR --init FILE --work DIR
#
# Environment:
#   QZDEV_VM_KERNEL_ROOT  a tree holding boot/vmlinuz-* and lib/modules/<version>/
#                         (e.g. / where Debian's kernel is installed) instead of
#                         the cached download of linux-image-amd64
#   QZDEV_VM_TIMEOUT      seconds the VM may run (default 240)
set -euo pipefail

program= tool= models= init= work=
while [ $# -gt 0 ]; do
    case "$1" in
    --program) program=$2; shift 2 ;;
    --tool) tool=$2; shift 2 ;;
    --models) models=$2; shift 2 ;;
    --init) init=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "run_vm_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

name=vm_kernel_hid
. "$(dirname "$0")/vm_common.sh"

[ -x "$program" ] || fail "no test program at '$program'"
[ -x "$tool" ] || fail "no qzdev tool at '$tool'"
[ -d "$models" ] || fail "no model directory at '$models'"
[ -f "$init" ] || fail "no init script at '$init'"
[ -n "$work" ] || fail "no work directory given"
mkdir -p "$work"
vm_timeout=${QZDEV_VM_TIMEOUT:-240}
started=$SECONDS

# --- tools ------------------------------------------------------------------
vm_host_tools
need ldd libc-bin

# --- kernel -----------------------------------------------------------------
vm_kernel "$work/kernel-cache" drivers/hid/hid drivers/hid/uhid drivers/hid/hid-generic

# --- initramfs --------------------------------------------------------------
t0=$SECONDS
stage="$work/initramfs"
rm -rf "$stage"
mkdir -p "$stage"/{bin,lib/modules,models,proc,sys,tmp}
cp "$busybox" "$stage/bin/busybox"
# Without its debug information the image loads faster.
strip -o "$stage/bin/qzdev_vm_hid_test" "$program" || cp "$program" "$stage/bin/qzdev_vm_hid_test"
strip -o "$stage/bin/qzdev" "$tool" || cp "$tool" "$stage/bin/qzdev"
cp "$init" "$stage/init"
chmod 755 "$stage/init" "$stage/bin/busybox" "$stage/bin/qzdev_vm_hid_test" "$stage/bin/qzdev"
cp "$models"/*.rec "$stage/models/" 2>/dev/null || fail "no *.rec recordings in $models"
# The program's shared libraries (init sets LD_LIBRARY_PATH=/lib); the
# dynamic loader at the path the program names.
libs=$(ldd "$program" 2>&1) || fail "ldd $program: $libs"
tool_libs=$(ldd "$tool" 2>&1) || fail "ldd $tool: $tool_libs"
libs=$(printf '%s\n%s\n' "$libs" "$tool_libs" | sort -u)
interpreter=$(interpreter_of "$program")
for lib in $(echo "$libs" | awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^\//) print $i }'); do
    if [ "$lib" = "$interpreter" ]; then
        mkdir -p "$stage$(dirname "$lib")"
        cp -L "$lib" "$stage$lib"
    else
        cp -L "$lib" "$stage/lib/"
    fi
done
for m in hid uhid hid-generic; do vm_module "drivers/hid/$m" "$stage/lib/modules/$m.ko"; done

image="$work/initramfs.cpio"
vm_initramfs "$stage" "$image"
note "initramfs of $(($(stat -c %s "$image") / 1024)) KiB built in $((SECONDS - t0)) s"

# --- boot -------------------------------------------------------------------
vm_boot_and_judge -cpu max -m 512
