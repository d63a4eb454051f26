#!/usr/bin/env bash
# Builds the benchmark programs in Release in a build directory of their own
# and runs every one, then repeats each figure with its baseline and ratio.
#
#   bash bench/run.sh
#
# The build directory is build-bench (QZDEV_BENCH_BUILD_DIR to change it);
# the whole output is also kept in <build>/bench-output.txt. Benchmarks are
# timings: run them on a quiet machine, and compare ratios, not seconds.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="${QZDEV_BENCH_BUILD_DIR:-$top/build-bench}"
jobs=$(nproc 2>/dev/null || echo 2)
log="$build/bench-output.txt"

bash "$top/scripts/dev" deps
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZDEV_BUILD_TESTS=OFF -DQZDEV_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target qzdev_benchmarks

mapfile -t programs < "$build/bench/benchmarks.txt"
: > "$log"
{
    echo "machine: $(nproc) cores, $(uname -srm), load average $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "commit: $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo unknown)"
} | tee -a "$log"

failed=()
for program in "${programs[@]}"; do
    [ -n "$program" ] || continue
    echo | tee -a "$log"
    echo "=== $(basename "$program")" | tee -a "$log"
    if ! "$program" 2>&1 | tee -a "$log"; then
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
