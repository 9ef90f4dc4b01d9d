// Colours: names from the configuration become colours allocated in the
// default colormap; the built-in mz* names are copies of the colours
// allocated at start-up.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

// 0 with the colour in out, -1 on failure (out may then hold a partly
// parsed value). A name in double quotes is taken without them; the
// built-in names (case matters) copy a preset colour; other names go to
// Xlib's parser and are allocated. Without a display only the built-in
// names and the "#..." and "rgb:" forms are understood (pixel 0). Never
// logs: callers report a bad name in their own words.
int GetColorByName(const char* name, XColor* out);

// Sets the components of out and allocates the nearest colour; non-zero on
// success. On failure logs "cannot allocate color: %s" with name (when
// given) and copies fallback into out, or without a fallback sets its
// pixel to 0.
int AllocColorRGB(unsigned short red, unsigned short green, unsigned short blue, XColor* out,
                  const XColor* fallback, const char* name);

// Same pixel and components (flags not compared).
bool SameColor(const XColor& a, const XColor& b);

// The security-level colour of level: white below 0, level 7's above 7.
const XColor& GetTableColor(int level);
uint32_t GetTableColorPixel(int level);
