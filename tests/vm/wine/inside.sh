# The Windows run inside the test VM, chrooted into the host's root file
# system (tests/vm/wine/init.sh): udevd (wine's HID bus hears of devices
# plugged in only through it), an X display (wine's windows need one, the
# hidden notification window included), then the comparison program, which
# starts wine itself. Its exit status is this script's.
#
#   inside.sh WORK TEST MODELS LINUX_CLIENT WINE WINDOWS_CLIENT
set -u
work=$1 test=$2 models=$3 linux_client=$4 wine=$5 windows_client=$6
# udevadm does nothing inside a chroot without it; wine's udev bus alike.
export SYSTEMD_IGNORE_CHROOT=1 HOME=$work/home PATH=/usr/sbin:/usr/bin:/sbin:/bin
mkdir -p "$HOME"
t0=$(cut -d' ' -f1 /proc/uptime)
echo "INFO: chroot entered at $t0 s of uptime"

/lib/systemd/systemd-udevd --daemon || { echo "FAIL: systemd-udevd does not start"; exit 1; }
udevadm trigger --action=add
udevadm settle

fifo=/tmp/display.fifo
mkfifo $fifo
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>$fifo </dev/null >/tmp/xvfb.log 2>&1 &
read -r display <$fifo || { echo "FAIL: Xvfb does not start"; cat /tmp/xvfb.log; exit 1; }
export DISPLAY=:$display WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The test and the wine processes it starts run without a random address
# space layout, as the Windows suite's do (cmake/wine-run.sh says why).
QZDEV_DEBUG=${QZDEV_VM_DEBUG:-0} setarch "$(uname -m)" --addr-no-randomize \
    "$test" "$models" "$linux_client" "$wine" "$windows_client"
status=$?
"$(dirname "$wine")/wineserver" -k
exit $status
