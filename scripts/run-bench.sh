#!/bin/sh
# Runs every benchmark program of a build folder. A benchmark that fails
# (or reports a missed target by its exit code) does not stop the others;
# the failures are listed at the end.
#
# With DAROD_BENCH_BASELINE=/path/to/an/older/dar-od each benchmark that
# starts dar-od runs a second time against that binary (through
# DAROD_BENCH_BINARY), and the end lists per benchmark the ratio new/old of
# its main figure (lower is better) and the paths more than 10 % slower.
# Only the runs of this build count for the exit code.
BUILD=${1:-build/bench}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)/bench
BASELINE=${DAROD_BENCH_BASELINE:-}
if [ -n "$BASELINE" ] && [ ! -x "$BASELINE" ]; then
    echo "DAROD_BENCH_BASELINE is not an executable: $BASELINE"
    exit 1
fi
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# The main figure of a run's output: its "BENCH <name> <value> <unit>"
# line; for a benchmark without one, the first number after the label of
# its main row.
figure() {
    v=$(awk '$1 == "BENCH" { print $3; exit }' "$2")
    [ -n "$v" ] && { echo "$v"; return; }
    case $1 in
        manage) label="map, one after another (per window)" ;;
        menu) label="  dar-od:  median" ;;
        pages) label="median" ;;
        taskbar) label="dar-od, taskbar" ;;
        *) return ;;
    esac
    awk -v label="$label" 'index($0, label) == 1 {
        n = split(substr($0, length(label) + 1), f, /[ ,]+/)
        for (i = 1; i <= n; i++) if (f[i] ~ /^[0-9.]+$/) { print f[i]; exit }
    }' "$2"
}

# Whether the benchmark starts dar-od the way DAROD_BENCH_BINARY changes:
# through the shared start-up or its binary, or reading the variable itself.
takes_binary() {
    grep -qE 'DAROD_BENCH_BINARY|bench::StartDarod|bench::DarodBinary' "$SOURCE/$1_bench.cpp" 2>/dev/null
}

found=0
failed=""
summary=""
slower=""
for b in "$BUILD"/bin/bench_*; do
    [ -x "$b" ] || continue
    found=1
    name=${b##*/bench_}
    echo "== $b"
    { "$b"; echo $? >"$OUT/$name.rc"; } | tee "$OUT/$name.new"
    rc=$(cat "$OUT/$name.rc")
    [ "$rc" = 0 ] || failed="$failed $(basename "$b") (exit $rc)"
    new=$(figure "$name" "$OUT/$name.new")
    [ -n "$BASELINE" ] || continue
    if ! takes_binary "$name"; then
        summary="$summary$(printf '%-16s %12s  (no baseline run: the bench does not start a given dar-od)' "$name" "${new:-?}")
"
        continue
    fi
    echo "== $b against $BASELINE"
    DAROD_BENCH_BINARY=$BASELINE "$b" >"$OUT/$name.old" 2>&1
    old=$(figure "$name" "$OUT/$name.old")
    if [ -z "$new" ] || [ -z "$old" ]; then
        summary="$summary$(printf '%-16s %12s %12s  (no figure)' "$name" "${new:-?}" "${old:-?}")
"
        continue
    fi
    ratio=$(awk -v n="$new" -v o="$old" 'BEGIN { if (o > 0) printf "%.2f", n / o; else print "?" }')
    summary="$summary$(printf '%-16s %12s %12s %7s' "$name" "$new" "$old" "$ratio")
"
    if awk -v r="$ratio" 'BEGIN { exit !(r != "?" && r > 1.10) }'; then
        slower="$slower $name ($ratio)"
    fi
done
[ $found -eq 1 ] || { echo "no benchmarks built"; exit 0; }
if [ -n "$BASELINE" ]; then
    echo "== main figures, this build / $BASELINE (lower is better)"
    printf '%-16s %12s %12s %7s\n' "bench" "new" "old" "new/old"
    printf '%s' "$summary"
    if [ -n "$slower" ]; then
        echo "== more than 10 % slower:$slower"
    else
        echo "== no path more than 10 % slower"
    fi
fi
if [ -n "$failed" ]; then
    echo "== not met or failed:$failed"
    exit 1
fi
