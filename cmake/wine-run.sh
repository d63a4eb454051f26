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
"${QZDEV_WINE:-/usr/lib/wine/wine64}" "$@" >"$out" 2>"$out.err"
status=$?
cat "$out"
cat "$out.err" >&2
exit $status
