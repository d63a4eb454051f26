#!/bin/sh
# Runs a Windows program under wine in the environment that wine-env.sh made
# in the directory QZDEV_WINE_DIR names (the build tree's wine/): its prefix,
# its X display, wine's own messages off. The tests' CMAKE_CROSSCOMPILING_EMULATOR.
#
# The program's output goes through files: wine's helper processes (the
# desktop window's explorer, device services) inherit the output of the
# program that started them and outlive it, and a test runner reading a
# pipe would wait for them.
dir=${QZDEV_WINE_DIR:?QZDEV_WINE_DIR names the wine environment (cmake/wine-env.sh)}
WINEPREFIX=$dir/prefix
WINEDEBUG=${WINEDEBUG:--all}
TMPDIR=$dir/tmp  # where wine-env.sh's server keeps its socket
DISPLAY=$(cat "$dir/display") || exit 1
export WINEPREFIX WINEDEBUG TMPDIR DISPLAY
out=$(mktemp "$dir/run.XXXXXX") || exit 1
trap 'rm -f "$out" "$out.err"' EXIT
# Wine's loader runs here without wine's preloader, which would keep the
# addresses Windows needs free before anything else is mapped. With the
# address space laid out at random, the loader's heap, which starts anywhere
# in the gigabyte above the loader, now and then covers the page Windows
# shares with every process (0x7ffe0000): wine then ends the program with
# status 1 before it runs ("wine: failed to map the shared user data"), and a
# test program that starts another one is told it cannot (error 1359). About
# one start in several thousand; without the random layout the heap starts
# right after the loader, far below that page. Programs started from these
# inherit the setting.
setarch "$(uname -m)" --addr-no-randomize "${QZDEV_WINE:-/usr/lib/wine/wine64}" "$@" >"$out" 2>"$out.err"
status=$?
cat "$out"
cat "$out.err" >&2
exit $status
