#!/bin/sh
# Checks that every C and C++ source of the tree is formatted as the tree's
# .clang-format defines; lists the files that are not and exits 1.
# Usage: scripts/check-format.sh [-i]   (-i: format them in place instead)
set -e
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$FORMAT" >/dev/null 2>&1 || { echo "check-format: $FORMAT not found" >&2; exit 2; }
if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
    files=$(git ls-files '*.c' '*.cc' '*.cpp' '*.h')
else
    files=$(find . -path ./build -prune -o \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "$1" = "-i" ]; then
    echo "$files" | xargs "$FORMAT" -i
    exit 0
fi
# clang-format names each file that differs in its warnings.
bad=$(echo "$files" | xargs -P 8 -n 40 "$FORMAT" --dry-run --Werror 2>&1 >/dev/null |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
[ -z "$bad" ] && exit 0
echo "not formatted as .clang-format defines (scripts/check-format.sh -i formats them):"
for f in $bad; do echo "  $f"; done
exit 1
