#!/bin/sh
# Runs dar-od from a build folder: in a nested Xephyr window when a display
# exists, else on Xvfb with a screenshot of the result.
set -e
BUILD=${1:-build/release}
SRC=$(cd "$(dirname "$0")/.." && pwd)
export ZOR_SYSTEM_DIR="$SRC/data"
export ZOR_BIN_DIR="$SRC/$BUILD/bin"
# The platform's programs (the first start's) and dar-od's own.
export PATH="$SRC/$BUILD/platform-bin:$SRC/$BUILD/bin:$PATH"
# A home of its own, so that the first start's configuration copy and the
# user folders land in the build tree, not in the developer's home.
export HOME="$SRC/build/run-home"
mkdir -p "$HOME"
if [ -n "$DISPLAY" ] && command -v Xephyr >/dev/null 2>&1; then
    exec 3>&1
    Xephyr -displayfd 3 -screen 1280x800 -resizeable 3>/tmp/darod-displayfd.$$ &
    XPID=$!
    for i in $(seq 1 100); do [ -s /tmp/darod-displayfd.$$ ] && break; sleep 0.1; done
    NUM=$(cat /tmp/darod-displayfd.$$); rm -f /tmp/darod-displayfd.$$
    DISPLAY=":$NUM" "$SRC/$BUILD/bin/dar-od" || true
    kill $XPID 2>/dev/null || true
else
    FD=/tmp/darod-displayfd.$$
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>$FD 2>/dev/null &
    XPID=$!
    for i in $(seq 1 100); do [ -s $FD ] && break; sleep 0.1; done
    NUM=$(cat $FD); rm -f $FD
    export DISPLAY=":$NUM"
    "$SRC/$BUILD/bin/dar-od" &
    WPID=$!
    # Give it a client to frame and an icon for the tray, then take the
    # picture.
    (xterm -geometry 80x24+100+100 >/dev/null 2>&1 &) || true
    if command -v yad >/dev/null 2>&1; then
        (yad --notification --image=dialog-information --text=dar-od >/dev/null 2>&1 &) || true
    fi
    sleep 3
    if command -v xwd >/dev/null 2>&1; then
        xwd -root -silent > build/screenshot.xwd
        if command -v xwdtopnm >/dev/null 2>&1 && command -v pnmtopng >/dev/null 2>&1; then
            xwdtopnm build/screenshot.xwd 2>/dev/null | pnmtopng > build/screenshot.png 2>/dev/null \
                && rm -f build/screenshot.xwd && echo "screenshot: build/screenshot.png"
        else
            echo "screenshot: build/screenshot.xwd"
        fi
    fi
    kill $WPID 2>/dev/null || true
    wait $WPID 2>/dev/null || true
    kill $XPID 2>/dev/null || true
fi
