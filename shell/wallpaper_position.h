// Where a picture goes on the desktop: a position keyword ("Center",
// "TopRight", ...) or an X geometry ("-10-10"), for the logo and the
// accessories.
#pragma once

struct ImagePlacement {
    int x = 0;
    int y = 0;
    int gravity = 5;  // X window gravity, 1 to 9
};

// The top-left point and gravity of a width x height picture placed by
// text on a ZorDesktopWidth x ZorDesktopHeight desktop. Keywords are exact
// (case included); anything else is a geometry, whose negative offsets
// count from the right and bottom; a geometry without both offsets gives
// (0, 0) and gravity 5.
ImagePlacement ParseImagePosition(int width, int height, const char* text);
