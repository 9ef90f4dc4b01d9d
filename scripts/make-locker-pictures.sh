#!/bin/sh
# Writes the screen lock's pictures into data/images (ImageMagick):
# locker_panel.png, the panel the locker draws over the wallpaper (a dark
# translucent card with a light edge and the password box), and the 48 x 48
# pictures of the postpone dialog's choices: lock_lock.png (a padlock),
# lock_standby.png (a power sign), lock_suspend.png (a crescent moon) and
# lock_hibernate.png (a snowflake).
set -e
SRC=$(cd "$(dirname "$0")/.." && pwd)
OUT=$SRC/data/images
mkdir -p "$OUT"
save() { convert - -depth 8 -strip -define png:compression-level=9 "PNG32:$1"; }

# The panel: 420 x 180. The edge is opaque (#6f8fb8), the card and the box
# translucent; the box (140,100)-(396,140) takes the masked password.
convert -size 420x180 xc:none \
    -fill 'rgba(16,24,40,0.80)' -stroke '#6f8fb8' -strokewidth 2 \
    -draw "roundrectangle 1,1 418,178 14,14" \
    -fill 'rgba(0,0,0,0.55)' -stroke '#9fb4cf' -strokewidth 1 \
    -draw "roundrectangle 140,100 396,140 6,6" \
    -stroke none -fill 'rgba(111,143,184,0.55)' -draw "rectangle 24,76 396,77" \
    png:- | save "$OUT/locker_panel.png"

# The dialog's pictures share a rounded tile.
tile() {
    convert -size 48x48 xc:none -fill "$1" -stroke '#1d2b3d' -strokewidth 2 \
        -draw "roundrectangle 2,2 45,45 9,9" png:-
}
tile '#3d6a9e' | convert - -stroke '#ffffff' -strokewidth 4 -fill none \
    -draw "arc 15,9 33,29 180,360" -draw "line 15,19 15,24" -draw "line 33,19 33,24" \
    -stroke none -fill '#ffffff' -draw "roundrectangle 11,22 37,40 3,3" \
    -fill '#3d6a9e' -draw "circle 24,30 24,33" -draw "rectangle 23,31 25,36" \
    png:- | save "$OUT/lock_lock.png"
tile '#4f7d4a' | convert - -stroke '#ffffff' -strokewidth 4 -fill none \
    -draw "arc 11,11 37,37 -60,240" -draw "line 24,8 24,23" \
    png:- | save "$OUT/lock_standby.png"
tile '#4a4f8a' | convert - -stroke none -fill '#f3e7a6' -draw "circle 24,24 24,10" \
    -fill '#4a4f8a' -draw "circle 31,19 31,6" \
    png:- | save "$OUT/lock_suspend.png"
tile '#3f7f8f' | convert - -stroke '#ffffff' -strokewidth 3 -fill none \
    -draw "line 24,9 24,39" -draw "line 11,16 37,32" -draw "line 11,32 37,16" \
    -draw "line 19,10 24,15" -draw "line 29,10 24,15" -draw "line 19,38 24,33" \
    -draw "line 29,38 24,33" \
    png:- | save "$OUT/lock_hibernate.png"
