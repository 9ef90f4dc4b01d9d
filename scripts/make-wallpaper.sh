#!/bin/sh
# Writes the shipped wallpaper, data/wallpapers/zor-default.png, the one a
# new user's first start chooses: a blue to violet gradient with a soft light
# in the middle and three low hills (ImageMagick).
set -e
SRC=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$SRC/data/wallpapers"
convert -size 1000x1600 gradient:'#2f6688-#262048' -rotate -90 \
    \( -size 1600x1000 radial-gradient:'#4f7f9f-#000000' \) -compose screen -composite \
    \( -size 1600x1000 xc:none \
       -fill 'rgba(255,255,255,0.10)' -draw "ellipse 350,1180 1000,460 0,360" \
       -fill 'rgba(255,255,255,0.08)' -draw "ellipse 1350,1250 1050,520 0,360" \
       -fill 'rgba(20,10,40,0.18)' -draw "ellipse 800,1420 1300,560 0,360" \
       -blur 0x6 \) -compose over -composite \
    -depth 8 -strip -define png:compression-level=9 "$SRC/data/wallpapers/zor-default.png"
