#!/usr/bin/env bash
# Runs a Windows program under wine with an X display of its own (Xvfb, which
# every wine window needs) and a wine prefix of its own, kept in the build
# tree and made on the first run. The template font of the dialogs, MS Sans
# Serif (Debian's fonts-wine), is installed into the prefix, so that dialog
# units measure as on Windows.
#
#   run_with_display.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#
# Stops the prefix's wine server and the display when the program ends.
set -euo pipefail

prefix=$1
shift
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
font=/usr/share/wine/fonts/sserife.fon
for needed in "$wine" "$wineserver" "$font" "$(command -v Xvfb || echo Xvfb)"; do
    [ -e "$needed" ] || { echo "run_with_display: $needed is missing (Debian: wine64, fonts-wine, xvfb)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
    WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "run_with_display: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "run_with_display: Xvfb gave no display" >&2; exit 1; }

export DISPLAY=":$(cat "$work/display")" WINEPREFIX="$prefix" WINEDEBUG=-all
if [ ! -d "$prefix/drive_c/windows" ]; then
    "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w
fi
fonts="$prefix/drive_c/windows/Fonts"
[ -e "$fonts/sserife.fon" ] || { mkdir -p "$fonts"; cp "$font" "$fonts/"; }

"$wine" "$@"
