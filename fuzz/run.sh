#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 in their own build directory and
# runs each for a bounded time on a copy of its seed corpus (fuzz/corpus/
# stays as it is). Exits non-zero when a target fails to build, crashes,
# hangs or breaks an invariant; the input that did it is kept in the build
# directory and its path printed.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#     SECONDS  time for each target (default 30)
#     TARGET   descriptor decoders recording segments caps_text (default: all)
#
# Environment:
#   QZDEV_FUZZ_BUILD_DIR   build directory (default <repo>/build-fuzz)
#   QZDEV_FUZZ_CMAKE_ARGS  extra arguments for the cmake configure step
#
# Installs nothing. Needs Debian's cmake, clang-14, libclang-rt-14-dev
# (the sanitizer and libFuzzer runtimes) and libfuzzer-14-dev.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="${QZDEV_FUZZ_BUILD_DIR:-$top/build-fuzz}"
jobs=$(nproc 2>/dev/null || echo 2)
all_targets=(descriptor decoders recording segments caps_text)

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz/run.sh: SECONDS must be a positive whole number, not '$seconds'" >&2
    exit 2
fi
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
    if [[ ! " ${all_targets[*]} " =~ " $t " ]]; then
        echo "fuzz/run.sh: unknown target '$t' (known: ${all_targets[*]})" >&2
        exit 2
    fi
done

# ---- What the build needs ----
missing=()
command -v cmake >/dev/null || missing+=("cmake (Debian package cmake)")
if ! command -v clang++-14 >/dev/null; then
    missing+=("clang++-14 (Debian package clang-14)")
else
    probe=$(mktemp -d)
    trap 'rm -rf "$probe"' EXIT
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
        >"$probe/probe.cpp"
    if ! clang++-14 -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
        >"$probe/log" 2>&1; then
        runtimes="clang's libFuzzer and sanitizer runtimes (Debian packages libclang-rt-14-dev"
        runtimes+=" libfuzzer-14-dev): a trivial fuzzer does not link:"
        missing+=("$runtimes"$'\n'"$(sed 's/^/    /' "$probe/log" | head -5)")
    fi
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "fuzz/run.sh: cannot build the fuzz targets; missing:" >&2
    printf '  - %s\n' "${missing[@]}" >&2
    echo "Install with: apt-get install cmake clang-14 libclang-rt-14-dev libfuzzer-14-dev" >&2
    exit 3
fi

# ---- Build ----
mkdir -p "$build"
# shellcheck disable=SC2086  # QZDEV_FUZZ_CMAKE_ARGS is a list of words
cmake -S "$top" -B "$build" -DQZDEV_FUZZ=ON -DQZDEV_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    ${QZDEV_FUZZ_CMAKE_ARGS:-} >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    echo "fuzz/run.sh: cmake configure failed" >&2
    exit 1
}
if ! cmake --build "$build" --target help >"$build/targets.txt" 2>&1 ||
    ! grep -q 'fuzz_descriptor' "$build/targets.txt"; then
    echo "fuzz/run.sh: the configured tree has no fuzz targets: the top-level CMakeLists.txt" \
         "must add fuzz/ when QZDEV_FUZZ is ON" >&2
    exit 1
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$build" -j "$jobs" --target "${build_targets[@]}"

# ---- Run ----
symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

work="$build/fuzz-runs"
failed=()
for t in "${targets[@]}"; do
    bin=$(find "$build" -type f -name "fuzz_$t" -perm -u+x | head -1)
    dir="$work/$t"
    rm -rf "$dir"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    if [ -d "$top/fuzz/corpus/$t" ]; then cp -R "$top/fuzz/corpus/$t/." "$dir/corpus/"; fi
    options=()
    [ -f "$top/fuzz/$t.dict" ] && options+=("-dict=$top/fuzz/$t.dict")
    # Reports past a few hundred bytes reach no new code in the decoders and
    # only slow every run down.
    [ "$t" = decoders ] && options+=(-max_len=512)
    echo "== fuzz_$t: ${seconds}s on $(find "$dir/corpus" -type f | wc -l) seed inputs"
    set +e
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$dir/artifacts/" "${options[@]}" "$dir/corpus" >"$dir/log" 2>&1
    status=$?
    set -e
    if [ $status -eq 0 ]; then
        grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$dir/log" |
            sed 's/^/   /' || true
    else
        tail -n 60 "$dir/log"
        echo "fuzz_$t FAILED (exit $status); log $dir/log; input(s):"
        find "$dir/artifacts" -type f | sed 's/^/   /'
        failed+=("$t")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}"
    exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran ${seconds}s each without a fault"
