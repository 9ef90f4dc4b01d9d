// X queries of the platform: windows by name, RANDR outputs, input devices.
#pragma once
#include <X11/Xlib.h>

// The top-level window (child of the root, or the client inside a frame)
// whose WM_NAME or WM_CLASS instance is name; 0 when none.
Window FindToplevelWindowByName(Display* dpy, const char* name);

// Makes the first connected output primary when no output is. True when
// there is a primary output afterwards.
bool SetRRPrimary(Display* dpy);

// DPI of the primary output (else the first connected one) from its
// physical size; false when unknown (dpiX/dpiY then untouched).
bool GetRRPrimaryDPI(Display* dpy, double* dpiX, double* dpiY);

// Input device kinds of findTouchAndTabletDevices.
enum {
    ZOR_INPUT_TOUCHSCREEN = 0x1,
    ZOR_INPUT_TOUCHPAD = 0x2,
    ZOR_INPUT_PEN = 0x4,
    ZOR_INPUT_ERASER = 0x8
};

// Lists the XInput 2 slave devices of the kinds in mask: their names joined
// with ';' into names (size bytes, may be null) and their ids into ids (at most
// maxIds, may be null). all false stops at the first one. Answers the count.
int findTouchAndTabletDevices(Display* dpy, char* names, int size, int* ids, int maxIds,
                              unsigned mask, bool all);

// The Xft resolution: the Xft.dpi resource when set, else the screen's
// size in pixels over its size in millimetres; 96 when neither is known.
double GetXftDPI(Display* dpy);
