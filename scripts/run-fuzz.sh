#!/bin/sh
# Builds the libFuzzer targets of the picture parsers with clang in their
# own build folder and runs each for a while with a fixed seed, starting
# from the small corpus in the repository (new inputs go to a temporary
# folder; the repository's corpus is left as it is).
set -e
SECONDS_EACH=${FUZZ_SECONDS:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build/fuzz"
cmake -S "$ROOT/tests/fuzz" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$BUILD"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for pair in xpm_text:xpm anim_reader:anim picture_decode:picture; do
    target=${pair%%:*}
    corpus=${pair##*:}
    mkdir -p "$WORK/$corpus"
    echo "fuzzing $target for $SECONDS_EACH s"
    "$BUILD/${target}_fuzz" -seed=1 -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 \
        -print_final_stats=1 "$WORK/$corpus" "$ROOT/tests/fuzz/corpus/$corpus" 2>"$WORK/$target.log" || {
        tail -40 "$WORK/$target.log"
        exit 1
    }
    grep -E "^stat::number_of_executed_units" "$WORK/$target.log" || true
done
