#!/bin/busybox sh
# /init of the Windows run's initramfs: loads virtio, 9p and the HID
# modules, mounts the host's root file system read-only over 9p with the
# test's writable work share at its own path inside it, and runs inside.sh
# chrooted there, so that the VM uses the host's own wine, udevd, Xvfb and
# test programs. /vm.env (written by the host script) names the work share
# and inside.sh's arguments. The host reads the console for the verdict.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
exec </dev/console >/dev/console 2>&1
. /vm.env

status=0
for m in $modules; do
    if ! insmod "/lib/modules/$m.ko"; then
        echo "FAIL: insmod $m.ko"
        status=1
    fi
done
r=/root
mkdir -p $r
if [ "$status" -eq 0 ]; then
    mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 root $r ||
        { echo "FAIL: mounting the host's root file system"; status=1; }
fi
if [ "$status" -eq 0 ]; then
    # Wine maps the programs it runs: from a share with cache=mmap it
    # page-faults in them, so only the work share (the wine prefix, logs)
    # is writable.
    mount -t 9p -o trans=virtio,version=9p2000.L,cache=mmap,msize=512000 work "$r$work" ||
        { echo "FAIL: mounting the work share at $work"; status=1; }
fi
if [ "$status" -eq 0 ]; then
    mount -t tmpfs -o mode=1777 tmpfs $r/tmp
    mount -t tmpfs tmpfs $r/run
    mount -t proc proc $r/proc
    mount -t sysfs sysfs $r/sys
    mount -t devtmpfs devtmpfs $r/dev
    mkdir -p $r/dev/pts $r/dev/shm
    mount -t devpts devpts $r/dev/pts
    mount -t tmpfs -o mode=1777 tmpfs $r/dev/shm
    chroot $r /bin/bash $inside $arguments
    status=$?
fi
echo "QZDEV-VM-EXIT ${status}"
sync
poweroff -f
