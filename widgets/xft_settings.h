// Xft rendering defaults: the settings text of "XftSettings", the defaults
// set for the screen at start-up and at run time, and opening an Xft font
// from a fontconfig or XLFD name.
#pragma once
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdint>

// Mask bits of XftSettings: a set bit means the field was given.
enum : uint32_t {
    XFT_MASK_ANTIALIAS = 1,
    XFT_MASK_HINTING = 2,
    XFT_MASK_RGBA = 4,
    XFT_MASK_LCDFILTER = 8,
    XFT_MASK_HINTSTYLE = 16,
    XFT_MASK_DPI = 32,
};

struct XftSettings {
    uint32_t antialias = 0;  // 0 or 1
    uint32_t hinting = 0;    // 0 or 1
    uint32_t rgba = 0;       // fontconfig's sub-pixel order, 0 not given .. 5 none
    uint32_t lcdfilter = 0;
    uint32_t hintstyle = 0;  // fontconfig's: 0 none, 1 slight, 2 medium, 3 full
    double dpi = 0;
    uint32_t mask = 0;
};

extern XftSettings gXftSettings;
// Every Xft font opened while this is set is antialiased.
extern bool gXftForcedAntialias;
// The resolution the window manager assumes for fonts.
extern double gXftDpi;

// Start-up defaults for the screen: a resolution below 96 + lowOffset counts
// as 96, one above maximum is capped in Xft's defaults, one above
// antialiasAbove forces antialiasing.
void InitXftDefaults(Display* display, int screen, double antialiasAbove, double lowOffset,
                     double maximum);
// The resolution start-up found for fonts (gXftDpi); false while none.
bool GetXftResolution(double* dpi);
// A field of gXftSettings; false while it is not given.
bool GetXftAntialias(int* value);
bool GetXftHinting(int* value);
bool GetXftRgba(int* value);       // sub-pixel order 1 to 4 (5 none)
bool GetXftHintStyle(int* value);  // 0 none, 1 slight, 2 medium, 3 full
// Clears every field of gXftSettings and its mask (forced antialias stays).
void ClearXftSettings();

// Fills settings from the text "dpi antialias rgba hinting"; without a text
// only Xft.dpi of ~/.Xresources (else ~/.Xdefaults). 1 when parsed or
// nothing to parse, 0 when no resource file could be read.
int ParseXftSettings(XftSettings* settings, const char* text);
// Replaces Xft's defaults with the settings of the text (resolution capped
// at 120) and reloads the fonts of every slot.
void ApplyXftSettings(const char* text);

// Frees fontconfig's own data once the display is closed and the fonts with
// it (the exit path; without it every run that used fontconfig ends with a
// leak report). Nothing while a font is being opened: the X connection
// broke in that call, whose patterns still refer to fontconfig's data, and
// FcFini asserts on those.
void FinishFontconfig();

// 14 for a complete XLFD name, the field count of a partial XLFD pattern
// (one holding a "*"), else 0.
int CountXlfdFields(const char* name);
// An Xft font for a fontconfig or XLFD name, or null.
XftFont* OpenXftFont(const char* name);
