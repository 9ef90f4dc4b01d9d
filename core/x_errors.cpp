#include "core/x_errors.h"

#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "config/variables.h"
#include "core/exit_hooks.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"

int gXFixesErrorBase = -1;
int gDamageErrorBase = -1;
int gRenderErrorBase = -1;

const char* ExtensionErrorName(int code) {
    if (gXFixesErrorBase > 0) {
        if (code == gXFixesErrorBase) return "BadRegion";
        if (code == gXFixesErrorBase + 1) return "BadBarrier";
    }
    if (gDamageErrorBase > 0 && code == gDamageErrorBase) return "BadDamage";
    if (gRenderErrorBase > 0 && code >= gRenderErrorBase && code <= gRenderErrorBase + 4) {
        static const char* const kRender[] = {"BadPictFormat", "BadPicture", "BadPictOp",
                                              "BadGlyphSet", "BadGlyph"};
        return kRender[code - gRenderErrorBase];
    }
    return nullptr;
}

// Errors that come from racing with clients that have just gone away.
bool IsExpectedXError(const XErrorEvent* e) {
    switch (e->error_code) {
        case BadRequest:
        case BadWindow:
        case BadDrawable:
            return true;
        default:
            break;
    }
    switch (e->request_code) {
        case X_ChangeWindowAttributes:
        case X_GetGeometry:
        case X_GrabButton:
        case X_SetInputFocus:
        case X_InstallColormap:
            return true;
        default:
            return false;
    }
}

int WmXErrorHandler(Display* dpy, XErrorEvent* e) {
    if (XErrorIsTrapped(e)) return 0;
    const char* extension = ExtensionErrorName(e->error_code);
    if (!UseDebugger && IsExpectedXError(e)) return 0;
    if (UseDebugger && extension)
        LogMessage("err name='%s' error_code=%d major=%d minor=%d serial=%d", extension,
                   e->error_code, e->request_code, e->minor_code, static_cast<int>(e->serial));
    char number[32], fallback[48], request[128], text[128];
    snprintf(number, sizeof number, "%d", e->request_code);
    snprintf(fallback, sizeof fallback, "Unknown_Code_%d", e->request_code);
    XGetErrorDatabaseText(dpy, "XRequest", number, fallback, request, sizeof request);
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    LogMessage("%s (0x%lx): %s", request, e->resourceid, text);
    return 0;
}

// The end after the connection broke: whatever Xlib call it broke into
// still holds its half-built records (a window being managed, a frame
// being configured), so the exit does not run the process's exit handlers
// and the leak check over them; the log is flushed first.
[[noreturn]] static void ExitAfterLostDisplay() {
    std::fflush(nullptr);
    _exit(1);
}

int WmXIOErrorHandler(Display* dpy) {
    static bool inside = false;
    if (!inside) {
        inside = true;
        // The connection is gone: what the release and the close try on it
        // must not come back here.
        XSetIOErrorHandler([](Display*) -> int {
            LogMessage("Fatal X I/O error catched!");
            ExitAfterLostDisplay();
        });
        ReleaseSessionServices();
        // The fonts go before fontconfig's data, which FcFini asserts is
        // referenced no more; closing them on the dead connection sends
        // nothing (Xlib drops every request after an I/O error).
        if (dpy != gDisplay) XCloseDisplay(dpy);
        CloseDisplayAtExit();
    }
    LogMessage("Fatal X I/O error catched!");
    ExitAfterLostDisplay();
}
