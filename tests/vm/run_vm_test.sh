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
# Debian's kernel package, unpacked (only the kernel image and the three HID
# modules) into the build tree: nothing on the host is installed or changed.
cache="$work/kernel-cache"
kernel_root=
kernel_source=
fetch_kernel() {
    local pkg dir cached
    pkg=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}' || true)
    if [ -z "$pkg" ]; then
        cached=$(ls -d "$cache"/linux-image-*/.complete 2>/dev/null | sort -V | tail -n 1 || true)
        [ -n "$cached" ] || fail "apt-cache knows no linux-image-amd64 and no kernel is cached in $cache:" \
            "run 'apt-get update', or set QZDEV_VM_KERNEL_ROOT to a tree with boot/vmlinuz-* and lib/modules/"
        kernel_root=$(dirname "$cached")
        kernel_source="cached $(basename "$kernel_root") (apt-cache could not name the current one)"
        return
    fi
    dir="$cache/$pkg"
    if [ -e "$dir/.complete" ]; then
        kernel_root=$dir
        kernel_source="cached $pkg"
        return
    fi
    local t0=$SECONDS download="$cache/download"
    rm -rf "$dir" "$download"
    mkdir -p "$dir" "$download"
    if ! (cd "$download" && apt-get download "$pkg") >"$cache/download.log" 2>&1; then
        # Package lists older than the archive name a kernel it no longer
        # holds: as root, bring them up to date once and ask again.
        if [ "$(id -u)" -eq 0 ] && [ -z "${refreshed:-}" ]; then
            refreshed=1
            note "apt-get download $pkg failed; updating the package lists"
            apt-get update -q >>"$cache/download.log" 2>&1 || true
            fetch_kernel
            return
        fi
        cat "$cache/download.log"
        fail "apt-get download $pkg failed (is the Debian archive reachable, and the package lists current? 'apt-get update')"
    fi
    dpkg-deb --fsys-tarfile "$download"/*.deb |
        tar -x -C "$dir" --wildcards '*/vmlinuz-*' '*/drivers/hid/hid.ko*' '*/drivers/hid/uhid.ko*' \
            '*/drivers/hid/hid-generic.ko*' ||
        fail "cannot unpack the kernel image and HID modules from $(ls "$download")"
    rm -rf "$download"
    touch "$dir/.complete"
    kernel_root=$dir
    kernel_source="downloaded $pkg in $((SECONDS - t0)) s"
}
if [ -n "${QZDEV_VM_KERNEL_ROOT:-}" ]; then
    kernel_root=$QZDEV_VM_KERNEL_ROOT
    kernel_source="QZDEV_VM_KERNEL_ROOT=$kernel_root"
else
    fetch_kernel
fi
vmlinuz=$(ls "$kernel_root"/boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)
[ -n "$vmlinuz" ] || fail "no boot/vmlinuz-* under $kernel_root"
[ -r "$vmlinuz" ] || fail "$vmlinuz is not readable by this user"
version=${vmlinuz##*/vmlinuz-}
hid_dir=
for d in "$kernel_root/lib/modules/$version" "$kernel_root/usr/lib/modules/$version"; do
    [ -d "$d/kernel/drivers/hid" ] && hid_dir="$d/kernel/drivers/hid" && break
done
[ -n "$hid_dir" ] || fail "no lib/modules/$version/kernel/drivers/hid under $kernel_root"
note "kernel $version ($kernel_source)"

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
# busybox insmod takes plain modules only: decompress on the host.
for m in hid uhid hid-generic; do
    src=$(ls "$hid_dir/$m.ko" "$hid_dir/$m.ko.xz" "$hid_dir/$m.ko.zst" "$hid_dir/$m.ko.gz" 2>/dev/null | head -n 1 || true)
    [ -n "$src" ] || fail "no $m.ko module in $hid_dir"
    case "$src" in
    *.xz) need xz xz-utils; xz -dc "$src" >"$stage/lib/modules/$m.ko" ;;
    *.zst) need zstd zstd; zstd -qdc "$src" >"$stage/lib/modules/$m.ko" ;;
    *.gz) gzip -dc "$src" >"$stage/lib/modules/$m.ko" ;;
    *) cp "$src" "$stage/lib/modules/$m.ko" ;;
    esac
done

# One newc entry with no data (a directory or a device node), so that
# /dev/console exists for init from the start without mknod on the host.
newc_entry() {
    local name=$1 ino=$2 mode=$3 rmajor=$4 rminor=$5
    local namesize=$((${#name} + 1))
    printf '070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X' \
        "$ino" "$mode" 0 0 1 0 0 0 0 "$rmajor" "$rminor" "$namesize" 0
    printf '%s\0' "$name"
    head -c $(((4 - (110 + namesize) % 4) % 4)) /dev/zero
}
image="$work/initramfs.cpio"
{
    newc_entry dev 1 $((0040755)) 0 0
    newc_entry dev/console 2 $((0020600)) 5 1
    newc_entry 'TRAILER!!!' 0 0 0 0
    (cd "$stage" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet)
} >"$image"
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
