// X protocol and I/O error handlers.
#pragma once
#include <X11/Xlib.h>

// Error bases of the extensions whose errors get names in the log; -1 when
// the extension is absent. Set by the extension queries.
extern int gXFixesErrorBase;
extern int gDamageErrorBase;
extern int gRenderErrorBase;

// The global X error handler (Xlib names its type XErrorHandler): errors of trapped requests and
// the expected results of racing with vanished clients are ignored; the rest is logged. Never ends
// the program. Returns 0.
int WmXErrorHandler(Display* dpy, XErrorEvent* e);

// Releases the session resources, closes the display, logs and ends the
// program with code 1.
int WmXIOErrorHandler(Display* dpy);

// The name of an extension error code, or null.
const char* ExtensionErrorName(int errorCode);

// Whether WmXErrorHandler stays silent about the error (without UseDebugger).
bool IsExpectedXError(const XErrorEvent* e);
