#!/bin/sh
# Installs the Debian packages that building, testing and running dar-od need.
# Only what is missing is installed; sudo is used when not running as root.
set -e
PKGS="
build-essential g++ cmake ninja-build pkg-config make git
flex bison
libx11-dev libx11-xcb-dev libxcb1-dev libxext-dev libxrender-dev libxcomposite-dev libxdamage-dev
libxfixes-dev libxinerama-dev libxrandr-dev libxss-dev libxtst-dev libxi-dev
libxpm-dev libxft-dev libfontconfig-dev libxcursor-dev libimlib2-dev
libsm-dev libice-dev libdbus-1-dev libasound2-dev libpam0g-dev libsimpleini-dev
libgtest-dev libgmock-dev googletest libbenchmark-dev
xvfb xserver-xephyr x11-utils x11-xserver-utils x11-apps xdotool wmctrl xterm
libpam-wrapper dbus-x11 fontconfig fonts-dejavu-core procps xinput netpbm libuid-wrapper
desktop-file-utils xdg-utils
x11-session-utils
adwaita-icon-theme hicolor-icon-theme imagemagick clang libclang-rt-14-dev clang-format-14
openbox xcompmgr python3-gi gir1.2-gtk-3.0 jwm
x11-xkb-utils alsa-utils xclip xsel xosd-bin
yad trayer fonts-urw-base35
fonts-droid-fallback fonts-symbola
"
missing=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "install-deps: installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends $missing
