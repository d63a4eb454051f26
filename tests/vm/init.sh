#!/bin/busybox sh
# /init of the test VM's initramfs: mounts what the test needs, loads the
# HID modules, runs the test program and powers the machine off. The host
# reads the serial console for the program's summary and the exit marker.
/bin/busybox --install -s /bin
export PATH=/bin LD_LIBRARY_PATH=/lib

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/shm
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
exec </dev/console >/dev/console 2>&1

read up idle </proc/uptime
echo "INFO: init started at ${up} s of uptime"

status=0
for m in hid uhid hid-generic; do
    if ! insmod "/lib/modules/$m.ko"; then
        echo "FAIL: insmod $m.ko"
        status=1
    fi
done
if [ "$status" -eq 0 ] && [ ! -c /dev/uhid ]; then
    echo "FAIL: no /dev/uhid after loading uhid.ko"
    status=1
fi
if [ "$status" -eq 0 ]; then
    /bin/qzdev_vm_hid_test /models /bin/qzdev
    status=$?
fi

read up idle </proc/uptime
echo "INFO: test program ended at ${up} s of uptime"
echo "QZDEV-VM-EXIT ${status}"
sync
poweroff -f
