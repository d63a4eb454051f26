# Sourced by the VM tests' host scripts (which set name, then work,
# vm_timeout and started): their messages, the host tools every VM test
# needs, Debian's kernel for the test VM and the modules a test loads, the
# initramfs, the boot and the verdict.
#
#   fail MESSAGE... / note MESSAGE...
#                               a line naming the test; fail ends the script
#   need COMMAND PACKAGE        fails unless COMMAND is there, naming the
#                               Debian package that brings it
#   interpreter_of FILE         the program interpreter FILE names (none when
#                               it is linked statically)
#   vm_host_tools               checks for qemu, cpio, dpkg-deb and readelf,
#                               and sets busybox to a statically linked busybox
#   vm_kernel CACHE MODULE...   sets vmlinuz, version and module_dir. MODULE is
#                               a path under the modules' kernel/ directory
#                               without its suffix (drivers/hid/uhid). With
#                               QZDEV_VM_KERNEL_ROOT set, the kernel of that tree
#                               (e.g. / where Debian's kernel is installed);
#                               else linux-image-amd64, downloaded once into
#                               CACHE (only the image and those modules)
#   vm_module MODULE FILE       the module, decompressed (busybox insmod takes
#                               plain modules only), written to FILE
#   vm_initramfs DIR IMAGE      the newc archive of DIR, with /dev/console
#   vm_boot_and_judge QEMU-OPTION...
#                               boots vmlinuz with WORK/initramfs.cpio under qemu's
#                               software emulation (two processors; the options
#                               add the CPU, memory and shares), shows the serial
#                               console and judges the run by the summary line
#                               "NAME: N passed, N failed" and the exit marker
#                               "QZDEV-VM-EXIT N" that the VM's init prints

fail() {
    echo "$name: FAIL: $*"
    exit 1
}
note() { echo "$name: $*"; }
need() {
    command -v "$1" >/dev/null 2>&1 || fail "$1 not found: install Debian's $2 (bash scripts/dev deps)"
}
interpreter_of() { LC_ALL=C readelf -l "$1" | sed -n 's/.*program interpreter: \(.*\)]$/\1/p'; }

vm_host_tools() {
    need qemu-system-x86_64 qemu-system-x86
    need cpio cpio
    need dpkg-deb dpkg
    need readelf binutils
    busybox=$(command -v busybox || true)
    [ -n "$busybox" ] || fail "busybox not found: install Debian's busybox-static (bash scripts/dev deps)"
    [ -z "$(interpreter_of "$busybox")" ] || fail "$busybox is linked dynamically: install Debian's busybox-static"
}

kernel_download() {
    local cache=$1 pkg dir cached
    shift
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
    local t0=$SECONDS download="$cache/download" patterns=() m
    for m in "$@"; do patterns+=("*/kernel/$m.ko*"); done
    rm -rf "$dir" "$download"
    mkdir -p "$dir" "$download"
    if ! (cd "$download" && apt-get download "$pkg") >"$cache/download.log" 2>&1; then
        # Package lists older than the archive name a kernel it no longer
        # holds: as root, bring them up to date once and ask again.
        if [ "$(id -u)" -eq 0 ] && [ -z "${refreshed:-}" ]; then
            refreshed=1
            note "apt-get download $pkg failed; updating the package lists"
            apt-get update -q >>"$cache/download.log" 2>&1 || true
            kernel_download "$cache" "$@"
            return
        fi
        cat "$cache/download.log"
        fail "apt-get download $pkg failed (is the Debian archive reachable, and the package lists current? 'apt-get update')"
    fi
    dpkg-deb --fsys-tarfile "$download"/*.deb | tar -x -C "$dir" --wildcards '*/vmlinuz-*' "${patterns[@]}" ||
        fail "cannot unpack the kernel image and modules from $(ls "$download")"
    rm -rf "$download"
    touch "$dir/.complete"
    kernel_root=$dir
    kernel_source="downloaded $pkg in $((SECONDS - t0)) s"
}

vm_kernel() {
    local cache=$1 d
    shift
    kernel_root= kernel_source=
    if [ -n "${QZDEV_VM_KERNEL_ROOT:-}" ]; then
        kernel_root=$QZDEV_VM_KERNEL_ROOT
        kernel_source="QZDEV_VM_KERNEL_ROOT=$kernel_root"
    else
        kernel_download "$cache" "$@"
    fi
    vmlinuz=$(ls "$kernel_root"/boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)
    [ -n "$vmlinuz" ] || fail "no boot/vmlinuz-* under $kernel_root"
    [ -r "$vmlinuz" ] || fail "$vmlinuz is not readable by this user"
    version=${vmlinuz##*/vmlinuz-}
    module_dir=
    for d in "$kernel_root/lib/modules/$version" "$kernel_root/usr/lib/modules/$version"; do
        [ -d "$d/kernel" ] && module_dir="$d/kernel" && break
    done
    [ -n "$module_dir" ] || fail "no lib/modules/$version/kernel under $kernel_root"
    note "kernel $version ($kernel_source)"
}

vm_module() {
    local src
    src=$(ls "$module_dir/$1.ko" "$module_dir/$1.ko.xz" "$module_dir/$1.ko.zst" "$module_dir/$1.ko.gz" 2>/dev/null |
        head -n 1 || true)
    [ -n "$src" ] || fail "no module $1 in $module_dir"
    case "$src" in
    *.xz) need xz xz-utils; xz -dc "$src" >"$2" ;;
    *.zst) need zstd zstd; zstd -qdc "$src" >"$2" ;;
    *.gz) gzip -dc "$src" >"$2" ;;
    *) cp "$src" "$2" ;;
    esac
}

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

vm_initramfs() {
    {
        newc_entry dev 1 $((0040755)) 0 0
        newc_entry dev/console 2 $((0020600)) 5 1
        newc_entry 'TRAILER!!!' 0 0 0 0
        (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet)
    } >"$2"
}

vm_boot_and_judge() {
    local console="$work/console.log" t0=$SECONDS qemu_status
    rm -f "$console"
    set +e
    timeout -k 10 "$vm_timeout" qemu-system-x86_64 -accel tcg -smp 2 "$@" \
        -nodefaults -no-user-config -display none -monitor none \
        -serial "file:$console" -no-reboot \
        -kernel "$vmlinuz" -initrd "$work/initramfs.cpio" \
        -append "console=ttyS0 panic=-1 quiet loglevel=3 rdinit=/init" \
        </dev/null >"$work/qemu.log" 2>&1
    qemu_status=$?
    set -e

    [ -f "$console" ] && tr -d '\r' <"$console" >"$console.txt" || : >"$console.txt"
    cat "$console.txt"
    note "the VM ran $((SECONDS - t0)) s (whole test $((SECONDS - started)) s)"

    if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
        fail "the VM did not finish within $vm_timeout s (QZDEV_VM_TIMEOUT)"
    fi
    if [ "$qemu_status" -ne 0 ]; then
        cat "$work/qemu.log"
        fail "qemu-system-x86_64 exited with status $qemu_status"
    fi
    local summary exit_line passed failed
    summary=$(grep -E "^$name: [0-9]+ passed, [0-9]+ failed\$" "$console.txt" | tail -n 1 || true)
    exit_line=$(grep -E '^QZDEV-VM-EXIT [0-9]+$' "$console.txt" | tail -n 1 || true)
    [ -n "$exit_line" ] || fail "the VM stopped before init finished (no exit marker on the console)"
    [ -n "$summary" ] || fail "the test program printed no summary (${exit_line#QZDEV-VM-EXIT }: its exit status)"
    passed=$(echo "$summary" | sed -E 's/.*: ([0-9]+) passed.*/\1/')
    failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) failed$/\1/')
    [ "$passed" -gt 0 ] || fail "the test program made no check"
    [ "$failed" -eq 0 ] || fail "$failed of $((passed + failed)) checks failed in the VM (FAIL: lines above)"
    [ "$exit_line" = "QZDEV-VM-EXIT 0" ] || fail "the VM's run exited with status ${exit_line#QZDEV-VM-EXIT }"
    note "PASS: $passed checks passed in the VM"
}
