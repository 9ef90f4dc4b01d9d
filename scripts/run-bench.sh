#!/bin/sh
# Runs every benchmark program of a build folder. A benchmark that fails
# (or reports a missed target by its exit code) does not stop the others;
# the failures are listed at the end.
BUILD=${1:-build/bench}
found=0
failed=""
for b in "$BUILD"/bin/bench_*; do
    [ -x "$b" ] || continue
    found=1
    echo "== $b"
    "$b" || failed="$failed $(basename "$b") (exit $?)"
done
[ $found -eq 1 ] || { echo "no benchmarks built"; exit 0; }
if [ -n "$failed" ]; then
    echo "== not met or failed:$failed"
    exit 1
fi
