#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds the examples against it
# with find_package and with pkg-config, and runs them on simulated panels.
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
for f in include/qzdev.h lib/pkgconfig/qzdev.pc lib/cmake/qzdev/qzdevConfig.cmake \
         lib/cmake/qzdev/qzdevConfigVersion.cmake bin/qzdev share/man/man1/qzdev.1 \
         share/qzdev/models/zephal-v1.rec; do
    found=$(cd "$prefix" && ls -d $f lib/*/${f#lib/} 2>/dev/null | head -1 || true)
    [ -n "$found" ] || { echo "not installed: $f"; exit 1; }
done
for f in bin/zephalchk share/applications/zephalchk.desktop share/icons/hicolor/48x48/apps/zephalchk.png \
         share/man/man1/zephalchk.1; do
    [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
rules=$(find "$prefix" -name 70-qzdev.rules | head -1)
[ -n "$rules" ] || { echo "not installed: 70-qzdev.rules"; exit 1; }
desktop-file-validate "$prefix/share/applications/zephalchk.desktop"
# Only the flat interface leaves the installed library.
library=$(find "$prefix" -name 'libqzdev.so.*.*.*' | head -1)
if nm -D --defined-only "$library" | awk '{print $3}' | grep -v '^QZDEV_' | grep -q .; then
    echo "symbols other than QZDEV_ exported:"; nm -D --defined-only "$library" | grep -v ' QZDEV_'; exit 1
fi
soname=$(objdump -p "$(ls "$prefix"/lib*/libqzdev.so.*.*.* "$prefix"/lib/*/libqzdev.so.*.*.* 2>/dev/null | head -1)" | awk '/SONAME/ {print $2}')
[ "$soname" = "libqzdev.so.0" ] || { echo "unexpected SONAME '$soname'"; exit 1; }

# find_package
cmake -S "$source/examples" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/cmake.log"
cmake --build "$work/cmake-build" > "$work/build.log"
# pkg-config
pcdir=$(dirname "$(find "$prefix" -name qzdev.pc | head -1)")
cc -std=c99 -pedantic -Werror -Wall "$source/examples/list_inputs.c" \
   $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs qzdev) -o "$work/list_inputs_pc"

libdir=$(dirname "$(find "$prefix" -name 'libqzdev.so.0' | head -1)")
export LD_LIBRARY_PATH=$libdir QZDEV_SIMULATE=$source/models/zephal-v1.rec
failed=0
for program in "$work/cmake-build/list_inputs_c" "$work/cmake-build/list_inputs_cpp" "$work/list_inputs_pc"; do
    out=$("$program" 2)
    if grep -q '^unit 12 0 ' <<<"$out" && grep -q '^input 12 0 ' <<<"$out"; then
        echo "ok: $(basename "$program")"
    else
        echo "FAILED: $(basename "$program") printed:"; echo "$out"; failed=1
    fi
done
# The installed panel check runs without the source tree: its built-in panel.
"$prefix/bin/zephalchk" --help > /dev/null || { echo "FAILED: zephalchk --help"; failed=1; }
# SIGTERM closes it as Exit does, which blanks the panel: its reports show either way.
# Without a session's runtime folder Qt would make one in the temporary folder
# and leave it there: one in the work folder stands in.
mkdir -m 700 "$work/runtime"
out=$(cd "$work" && XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime} QT_QPA_PLATFORM=offscreen timeout -s TERM 5 "$prefix/bin/zephalchk" --simulate --log-reports 2>/dev/null || true)
if grep -q '^out 12 0 ' <<<"$out"; then
    echo "ok: zephalchk --simulate"
else
    echo "FAILED: zephalchk --simulate printed:"; echo "$out"; failed=1
fi
exit $failed
