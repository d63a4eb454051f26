#!/bin/sh
# qzdev.exe under wine against the Linux qzdev on the same recordings: every
# command's standard output and exit status are the same. Only the line
# ending differs: the Windows tool ends its lines with CR LF, as Windows
# programs' text output does, and is compared with the CRs taken out.
#   same_output_test.sh LINUX_TOOL WINDOWS_TOOL MODEL_DIR MOUSE_RECORDING
# Runs the Windows tool through $QZDEV_WINE_RUN. Exit 77 (skipped) when the
# Linux tool has not been built.
set -u
linux=$1
windows=$2
models=$3
mouse=$4
[ -x "$linux" ] || { echo "no Linux tool at $linux: build it first (scripts/dev windows does)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

# same [VAR=VALUE] ARGS...: one command line, with that environment variable.
same() {
    cases=$((cases + 1))
    setting=
    case $1 in *=*) setting=$1; shift ;; esac
    env $setting "$linux" "$@" >"$work/linux" 2>"$work/linux.err"
    linux_status=$?
    env $setting sh "$QZDEV_WINE_RUN" "$windows" "$@" >"$work/windows.crlf" 2>"$work/windows.err"
    windows_status=$?
    tr -d '\r' <"$work/windows.crlf" >"$work/windows"
    if [ "$linux_status" != "$windows_status" ] || ! cmp -s "$work/linux" "$work/windows"; then
        failures=$((failures + 1))
        echo "DIFFERS: $setting qzdev $* (exit $linux_status on Linux, $windows_status on Windows)"
        diff "$work/linux" "$work/windows" | head -20
        # Standard error is not compared (it names files the systems' own
        # way), but it says why a command failed: wine's own messages too.
        for system in linux windows; do
            [ -s "$work/$system.err" ] || continue
            echo "  standard error on $system:"
            tr -d '\r' <"$work/$system.err" | head -20 | sed 's/^/    /'
        done
    fi
}

all=""
for model in "$models"/*.rec; do
    all="$all --simulate $model"
done
v1="--simulate $models/zephal-v1.rec"
v2="--simulate $models/zephal-v2.rec"

for command in "" list monitor replay panel caps record; do
    same $command --help
    same $command --version
done
# shellcheck disable=SC2086
same list $all
for model in "$models"/*.rec; do
    same replay "$model"
    same caps "$model"
    same caps --json "$model"
done
# shellcheck disable=SC2086
same monitor $v1 --count 2 --timeout 30
# shellcheck disable=SC2086
{
    same panel $v1 0 text 1 12.3
    same panel $v1 0 segs 2 01 02 03 04 0x80
    same panel $v1 0 leds 0x80000001
    same panel $v2 0 brightness 31
    same panel $v1 0 inputs
    same panel $v1 $v2 0 count
    same panel $v1 4 leds 1
    same panel $v1 0 segs 7 01
    same list --simulate "$work/missing.rec"
    # Any program on the devices of QZDEV_SIMULATE, a list separated by ';'.
    same "QZDEV_SIMULATE=$models/zephal-v1.rec;$models/type02.rec" list
    same "QZDEV_SIMULATE=$models/zephal-v2.rec" monitor --count 1 --timeout 30
    same bogus
}

# Devices whose system withholds the report descriptor, as Windows does: caps
# prints the capabilities the system reports. The models have values only; the
# mouse adds buttons and nested link collections.
for recording in "$models/zephal-v1.rec" "$models/type13.rec" "$mouse"; do
    withheld=$work/withheld-$(basename "$recording")
    sed '/^R:/a # qzdev: fault descriptor-withheld' "$recording" >"$withheld"
    path=$(QZDEV_SIMULATE=$withheld "$linux" list --all 2>/dev/null | sed -n 's/^[a-z]* .*path=\([^ ]*\) .*/\1/p' | head -n 1)
    same "QZDEV_SIMULATE=$withheld" caps "$path"
    same "QZDEV_SIMULATE=$withheld" caps --json "$path"
done

echo "$cases commands compared, $failures differ"
[ "$failures" -eq 0 ]
