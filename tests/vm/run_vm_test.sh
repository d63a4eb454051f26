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

fail() {
    echo "vm_kernel_hid: FAIL: $*"
    exit 1
}
note() { echo "vm_kernel_hid: $*"; }

[ -x "$program" ] || fail "no test program at '$program'"
[ -x "$tool" ] || fail "no qzdev tool at '$tool'"
[ -d "$models" ] || fail "no model directory at '$models'"
[ -f "$init" ] || fail "no init script at '$init'"
[ -n "$work" ] || fail "no work directory given"
mkdir -p "$work"
vm_timeout=${QZDEV_VM_TIMEOUT:-240}
started=$SECONDS

# --- tools ------------------------------------------------------------------
need() {
    command -v "$1" >/dev/null 2>&1 || fail "$1 not found: install Debian's $2 (bash scripts/dev deps)"
}
need qemu-system-x86_64 qemu-system-x86
need cpio cpio
need dpkg-deb dpkg
busybox=$(command -v busybox || true)
[ -n "$busybox" ] || fail "busybox not found: install Debian's busybox-static (bash scripts/dev deps)"
need readelf binutils
need ldd libc-bin
interpreter_of() { LC_ALL=C readelf -l "$1" | sed -n 's/.*program interpreter: \(.*\)]$/\1/p'; }
[ -z "$(interpreter_of "$busybox")" ] || fail "$busybox is linked dynamically: install Debian's busybox-static"

# --- kernel -----------------------------------------------------------------
. "$(dirname "$0")/kernel.sh"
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
console="$work/console.log"
rm -f "$console"
t0=$SECONDS
set +e
timeout -k 10 "$vm_timeout" qemu-system-x86_64 \
    -accel tcg -cpu max -smp 2 -m 512 \
    -nodefaults -no-user-config -display none -monitor none \
    -serial "file:$console" -no-reboot \
    -kernel "$vmlinuz" -initrd "$image" \
    -append "console=ttyS0 panic=-1 quiet loglevel=3 rdinit=/init" \
    </dev/null >"$work/qemu.log" 2>&1
qemu_status=$?
set -e
vm_seconds=$((SECONDS - t0))

[ -f "$console" ] && tr -d '\r' <"$console" >"$console.txt" || : >"$console.txt"
cat "$console.txt"
note "the VM ran $vm_seconds s (whole test $((SECONDS - started)) s)"

if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
    fail "the VM did not finish within $vm_timeout s (QZDEV_VM_TIMEOUT)"
fi
if [ "$qemu_status" -ne 0 ]; then
    cat "$work/qemu.log"
    fail "qemu-system-x86_64 exited with status $qemu_status"
fi
summary=$(grep -E '^vm_kernel_hid: [0-9]+ passed, [0-9]+ failed$' "$console.txt" | tail -n 1 || true)
exit_line=$(grep -E '^QZDEV-VM-EXIT [0-9]+$' "$console.txt" | tail -n 1 || true)
[ -n "$exit_line" ] || fail "the VM stopped before init finished (no exit marker on the console)"
[ -n "$summary" ] || fail "the test program printed no summary (${exit_line#QZDEV-VM-EXIT }: its exit status)"
passed=$(echo "$summary" | sed -E 's/^vm_kernel_hid: ([0-9]+) passed.*/\1/')
failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) failed$/\1/')
[ "$passed" -gt 0 ] || fail "the test program made no check"
[ "$failed" -eq 0 ] || fail "$failed of $((passed + failed)) checks failed in the VM (FAIL: lines above)"
[ "$exit_line" = "QZDEV-VM-EXIT 0" ] || fail "the test program exited with status ${exit_line#QZDEV-VM-EXIT }"
note "PASS: $passed checks passed in the VM"
