// What the integration tests read back from the server: a window's
// children, the colour of a pixel, and a screenshot to name in a failure.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "harness/xclient.h"

namespace harness {

// The window's children, bottom first; empty when the window is gone.
std::vector<Window> Children(XClient& c, Window w);
// The colour (0xRRGGBB) of a pixel of the window; `unreadable` when the
// window is gone or the point lies outside it.
unsigned long PixelAt(XClient& c, Window w, int x, int y, unsigned long unreadable = ~0ul);
// The colours (0xRRGGBB) of a width x height area of the window at (x, y),
// row by row; empty when it cannot be read.
std::vector<unsigned long> PixelsOf(XClient& c, Window w, int x, int y, int width, int height);
// Writes the screen as /tmp/darod-<name>.png and returns the text a failure
// message names it with.
std::string Screenshot(const std::string& display, const std::string& name);

}  // namespace harness
