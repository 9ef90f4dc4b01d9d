#!/bin/sh
# Runs every benchmark program of a build folder.
set -e
BUILD=${1:-build/bench}
found=0
for b in "$BUILD"/bin/bench_*; do
    [ -x "$b" ] || continue
    found=1
    echo "== $b"
    "$b"
done
[ $found -eq 1 ] || echo "no benchmarks built"
