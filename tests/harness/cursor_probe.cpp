/*
 * Reads the cursor image the server shows through XFixes; a font cursor is read the same way, by
 * putting a window that carries it under the pointer.
 */
#include "harness/cursor_probe.h"

#include <X11/extensions/Xfixes.h>

namespace harness {

CursorImage CurrentCursor(Display* dpy) {
    CursorImage s;
    int ev, err;
    if (!XFixesQueryExtension(dpy, &ev, &err)) return s;
    XFixesCursorImage* img = XFixesGetCursorImage(dpy);
    if (!img) return s;
    s.width = img->width;
    s.height = img->height;
    s.xhot = img->xhot;
    s.yhot = img->yhot;
    // XFixes holds one pixel per unsigned long, so width * height counts elements, not bytes.
    s.pixels.assign(img->pixels, img->pixels + img->width * img->height);
    XFree(img);
    return s;
}

CursorImage FontCursorImage(Display* dpy, unsigned shape) {
    Window root = DefaultRootWindow(dpy);
    XSetWindowAttributes a{};
    // Keeps a window manager from redirecting the map request, so the window is mapped directly.
    a.override_redirect = True;
    a.cursor = XCreateFontCursor(dpy, shape);
    Window w = XCreateWindow(dpy, root, 0, 0, 64, 64, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWOverrideRedirect | CWCursor, &a);
    XMapRaised(dpy, w);
    XWarpPointer(dpy, None, w, 0, 0, 0, 0, 10, 10);
    XSync(dpy, False);
    CursorImage s = CurrentCursor(dpy);
    XDestroyWindow(dpy, w);
    XFreeCursor(dpy, a.cursor);
    XSync(dpy, False);
    return s;
}

}  // namespace harness
