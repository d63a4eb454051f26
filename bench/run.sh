#!/usr/bin/env bash
# Builds the benchmark programs in Release in a build directory of their own
# and runs every one, then repeats each figure with its baseline and ratio.
#
#   bash bench/run.sh            on this machine (Linux)
#   bash bench/run.sh --windows  the same programs cross-built for Windows
#                                and run under wine, in a wine prefix and an
#                                Xvfb display of that build directory's own
#
# The build directory is build-bench (QZDEV_BENCH_BUILD_DIR to change it),
# with --windows build-bench-windows (QZDEV_BENCH_WINDOWS_BUILD_DIR); the
# whole output is also kept in <build>/bench-output.txt. Benchmarks are
# timings: run them on a quiet machine, and compare ratios, not seconds.
# Wine is not Windows: see docs/benchmarks.md for what its figures can say.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
windows=false
case "${1:-}" in
"") ;;
--windows) windows=true ;;
*)
    sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)

if $windows; then
    build="${QZDEV_BENCH_WINDOWS_BUILD_DIR:-$top/build-bench-windows}"
    bash "$top/scripts/dev" windows-deps
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-w64-x86_64.cmake" \
        -DQZDEV_BUILD_TESTS=OFF -DQZDEV_BUILD_BENCHMARKS=ON >/dev/null
else
    build="${QZDEV_BENCH_BUILD_DIR:-$top/build-bench}"
    bash "$top/scripts/dev" deps
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZDEV_BUILD_TESTS=OFF -DQZDEV_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target qzdev_benchmarks
log="$build/bench-output.txt"

# Under wine each program runs through cmake/wine-run.sh in the build
# directory's wine environment, which is ended however this script ends.
runner=()
# Arguments for a program by name: under wine a replayed report costs about
# 3 ms (docs/benchmarks.md), so the replay plays 1,000 reports there.
declare -A arguments=()
if $windows; then
    arguments[bench_replay_throughput.exe]=1000
    wine_dir="$build/wine"
    sh "$top/cmake/wine-env.sh" start "$wine_dir"
    trap 'sh "$top/cmake/wine-env.sh" stop "$wine_dir"' EXIT
    export QZDEV_WINE_DIR="$wine_dir"
    runner=(sh "$top/cmake/wine-run.sh")
fi

mapfile -t programs < "$build/bench/benchmarks.txt"
: > "$log"
{
    echo "machine: $(nproc) cores, $(uname -srm), load average $(cut -d' ' -f1-3 /proc/loadavg)"
    if $windows; then echo "system: Windows build under $("${QZDEV_WINE:-/usr/lib/wine/wine64}" --version) (wine is not Windows)"; fi
    echo "commit: $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo unknown)"
} | tee -a "$log"

failed=()
for program in "${programs[@]}"; do
    [ -n "$program" ] || continue
    echo | tee -a "$log"
    echo "=== $(basename "$program")" | tee -a "$log"
    # shellcheck disable=SC2086 # the arguments split at spaces
    if ! "${runner[@]}" "$program" ${arguments[$(basename "$program")]:-} 2>&1 | tee -a "$log"; then
        failed+=("$(basename "$program")")
    fi
done

echo
echo "=== figures (value | baseline measured in the same run | ratio)"
grep '^figure: ' "$log" | sed 's/^figure: //'
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
