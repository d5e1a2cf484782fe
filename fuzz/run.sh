#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build directory and runs each on its
# committed seeds for a bounded time, all at once. New inputs go to a scratch corpus, never
# into the seeds; a crash leaves its input in the build directory and fails the run. With
# --run-only the targets must be built already (the main build does it).
#
#   fuzz/run.sh [--run-only] BUILD_DIR [SECONDS_EACH=30] [TARGET...]
set -euo pipefail

run_only=0
if [ "${1:-}" = "--run-only" ]; then
    run_only=1
    shift
fi

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build directory}"
seconds="${2:-30}"
shift $(( $# >= 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(packet_decoder filter_parser selection_parser variant_json plain_answer request_handler http_transport)

compiler="${FUZZ_CXX:-clang++-14}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
mkdir -p "$build"
if [ "$run_only" = 1 ]; then
    for target in "${targets[@]}"; do
        [ -x "$build/fuzz_$target" ] || {
            echo "fuzz_$target is not built in $build: the main build builds it when clang++ is installed"
            exit 1
        }
    done
elif ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" "${launcher[@]}" \
       && cmake --build "$build" -j "${FUZZ_JOBS:-8}"; } >"$build/build.log" 2>&1; then
    tail -40 "$build/build.log"
    echo "the fuzz targets did not build; see $build/build.log"
    exit 1
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for target in "${targets[@]}"; do
    scratch="$build/corpus-$target"
    mkdir -p "$scratch" "$build/crashes-$target"
    extra=()
    [ -f "$here/$target.dict" ] && extra+=(-dict="$here/$target.dict")
    # The transport's faults lie past its limits (64 KiB fields), beyond the default length.
    [ "$target" = http_transport ] && extra+=(-max_len=131072 -len_control=0)
    "$build/fuzz_$target" "${extra[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/crashes-$target/" -print_final_stats=1 \
        "$scratch" "$here/corpus/$target" >"$build/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${targets[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/${targets[$i]}.log" || true)"
    else
        echo "${targets[$i]}: FAILED, see $build/${targets[$i]}.log and $build/crashes-${targets[$i]}/"
        tail -40 "$build/${targets[$i]}.log"
        failed=1
    fi
done
exit $failed
