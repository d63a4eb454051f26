#!/bin/sh
# The wine environment of one build tree, for its Windows tests:
#   wine-env.sh start DIR [DESKTOP]
#                           an Xvfb display (wine needs one for any window,
#                           the hidden ones included), the wine prefix DIR/prefix
#                           (made once, kept), a persistent wine server and,
#                           with DESKTOP (wine-desktop.exe), its desktop
#   wine-env.sh stop DIR    the server and the display ended
# Only the processes started here are stopped: the server through its own
# prefix, Xvfb by the process id it was given.
set -eu
action=$1
dir=$2
# Wine's own processes (its services, the desktop) run with the address
# space laid out as the tests' programs do (wine-run.sh says why).
wine=${QZDEV_WINE:-/usr/lib/wine/wine64}
fixed_layout="setarch $(uname -m) --addr-no-randomize"
server=${QZDEV_WINESERVER:-/usr/lib/wine/wineserver}
export WINEPREFIX="$dir/prefix" WINEDEBUG=-all
# Wine's own temporary files, the server's socket folder among them (which
# outlives the server), stay in DIR/tmp; wine-run.sh gives its programs the
# same, so that they find the server.
export TMPDIR="$dir/tmp"
# No prompt for wine's .NET and HTML engines while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

stop() {
    "$server" -k 2>/dev/null || true
    "$server" -w 2>/dev/null || true  # until it has ended
    rm -rf "$TMPDIR"
    if [ -f "$dir/xvfb.pid" ]; then
        kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
        rm -f "$dir/xvfb.pid" "$dir/display"
    fi
}

case $action in
start)
    mkdir -p "$dir"
    stop  # what an interrupted run left
    mkdir -p "$TMPDIR"
    # Xvfb picks a free display and writes its number to the descriptor.
    rm -f "$dir/display.fifo"
    mkfifo "$dir/display.fifo"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display.fifo" \
        </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    read -r number <"$dir/display.fifo"
    rm -f "$dir/display.fifo"
    echo ":$number" >"$dir/display"
    export DISPLAY=":$number"
    if [ ! -f "$dir/prefix/system.reg" ]; then
        echo "wine-env: making the wine prefix $dir/prefix"
        $fixed_layout "$wine" wineboot --init </dev/null >"$dir/wineboot.log" 2>&1
        "$server" -w  # the server wineboot started ends first
    fi
    # The dialogs' template font, MS Sans Serif (Debian's fonts-wine), as
    # Windows has it: without it wine measures a stand-in, and every dialog
    # comes out wider than on Windows.
    fonts="$dir/prefix/drive_c/windows/Fonts"
    if [ ! -f "$fonts/sserife.fon" ] && [ -f /usr/share/wine/fonts/sserife.fon ]; then
        mkdir -p "$fonts"
        cp /usr/share/wine/fonts/sserife.fon "$fonts/"
    fi
    "$server" -p </dev/null >/dev/null 2>&1
    # A program that crashes ends with its backtrace on standard error instead
    # of holding its test in wine's crash dialog until the test's timeout.
    if [ ! -f "$dir/prefix/crash-dialog-off" ]; then
        $fixed_layout "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            </dev/null >/dev/null 2>&1 && touch "$dir/prefix/crash-dialog-off"
    fi
    # Wine's own services start with the first program and live as long as
    # the server: started here, they hold no test's output open.
    $fixed_layout "$wine" wineboot </dev/null >/dev/null 2>&1
    # The desktop, held by a program of its own (wine-desktop.c says why).
    if [ -n "${3:-}" ]; then
        rm -f "$dir/desktop.ready"
        $fixed_layout "$wine" "$3" "$dir/desktop.ready" </dev/null >/dev/null 2>&1 &
        waited=0
        while [ ! -f "$dir/desktop.ready" ]; do
            [ $waited -lt 300 ] || { echo "wine-env: the desktop did not come up" >&2; exit 1; }
            sleep 0.1
            waited=$((waited + 1))
        done
    fi
    echo "wine-env: display :$number, prefix $dir/prefix"
    ;;
stop)
    stop
    ;;
*)
    echo "usage: wine-env.sh start|stop DIR" >&2
    exit 2
    ;;
esac
