// X queries: windows by name, the RANDR primary output and its DPI, and the
// touch and tablet devices of XInput 2.
#include "zorcore/display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Errors of requests on windows that may vanish meanwhile are expected here:
// they are caught while the guard lives and the previous handler comes back.
int gTrappedErrors = 0;
// Returning normally makes Xlib carry on, so a request on a vanished window just fails; Xlib's
// default handler would end the program.
int CountError(Display*, XErrorEvent*) {
    ++gTrappedErrors;
    return 0;
}
// The handler belongs to the whole process, not to one display, so guards must end in the reverse
// order of their making, as scoped locals do.
class ErrorGuard {
public:
    explicit ErrorGuard(Display* dpy) : dpy_(dpy) {
        // X errors arrive asynchronously; this round trip delivers those of earlier requests to
        // the previous handler before it is replaced.
        XSync(dpy_, False);
        gTrappedErrors = 0;
        old_ = XSetErrorHandler(CountError);
    }
    ~ErrorGuard() {
        // Waits for the errors of requests made under the guard; without it a late one would reach
        // the restored handler.
        XSync(dpy_, False);
        XSetErrorHandler(old_);
    }

private:
    Display* dpy_;
    int (*old_)(Display*, XErrorEvent*);
};

// Compares exactly and by case, first with the window title, then with the instance name of
// WM_CLASS. The window may be gone by now, so call it under an ErrorGuard.
bool WindowHasName(Display* dpy, Window w, const char* name) {
    bool match = false;
    char* wmName = nullptr;
    if (XFetchName(dpy, w, &wmName) && wmName) {
        match = std::strcmp(wmName, name) == 0;
        XFree(wmName);
    }
    if (match) return true;
    XClassHint hint{};
    if (XGetClassHint(dpy, w, &hint)) {
        match = hint.res_name && std::strcmp(hint.res_name, name) == 0;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return match;
}

}  // namespace

// Answers 0 when nothing matches. XQueryTree lists children from the bottom of the stack up, so of
// several matches the lowest one wins, and each child is tested before its own children.
Window FindToplevelWindowByName(Display* dpy, const char* name) {
    if (!dpy || !name || !*name) return 0;
    ErrorGuard guard(dpy);
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        if (WindowHasName(dpy, children[i], name)) {
            found = children[i];
            break;
        }
        // A managed window sits inside its frame: look one level down.
        Window r, p, *sub = nullptr;
        unsigned m = 0;
        // Fails for a child destroyed since the first query; that child is passed over.
        if (XQueryTree(dpy, children[i], &r, &p, &sub, &m)) {
            for (unsigned j = 0; j < m && !found; ++j)
                if (WindowHasName(dpy, sub[j], name)) found = sub[j];
            if (sub) XFree(sub);
        }
    }
    if (children) XFree(children);
    return found;
}

// An existing primary output is kept; otherwise the first connected output that shows a picture
// becomes primary. False when there is no such output or no RANDR.
bool SetRRPrimary(Display* dpy) {
    if (!dpy) return false;
    int ev, err;
    if (!XRRQueryExtension(dpy, &ev, &err)) return false;
    Window root = DefaultRootWindow(dpy);
    if (XRRGetOutputPrimary(dpy, root) != None) return true;
    // The "Current" form answers what the server already knows, without a slow probe of the
    // hardware.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) return false;
    bool ok = false;
    for (int i = 0; i < res->noutput && !ok; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        if (info && info->connection == RR_Connected && info->crtc != None) {
            XRRSetOutputPrimary(dpy, root, res->outputs[i]);
            ok = true;
        }
        if (info) XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(res);
    return ok;
}

// Writes the results only on success; either pointer may be null. Example: 1920 pixels over 508 mm
// give 1920 * 25.4 / 508 = 96.
bool GetRRPrimaryDPI(Display* dpy, double* dpiX, double* dpiY) {
    if (!dpy) return false;
    int ev, err;
    if (!XRRQueryExtension(dpy, &ev, &err)) return false;
    Window root = DefaultRootWindow(dpy);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) return false;
    RROutput primary = XRRGetOutputPrimary(dpy, root);
    bool ok = false;
    // Pass 0 looks at the primary output alone; pass 1 takes the first usable output when there is
    // no primary or it lacks a size or a mode.
    for (int pass = 0; pass < 2 && !ok; ++pass) {
        for (int i = 0; i < res->noutput && !ok; ++i) {
            if (pass == 0 && res->outputs[i] != primary) continue;
            XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
            if (info && info->connection == RR_Connected && info->crtc != None &&
                info->mm_width > 0 && info->mm_height > 0) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, info->crtc);
                if (crtc && crtc->width > 0 && crtc->height > 0) {
                    // The CRTC size is the rotated one, but the millimetres describe the unrotated
                    // panel. A 508 mm wide panel turned to 1080x1920 must use 1920 for its width
                    // (96 DPI); 1080 would give 54.
                    bool rotated = crtc->rotation & (RR_Rotate_90 | RR_Rotate_270);
                    unsigned w = rotated ? crtc->height : crtc->width;
                    unsigned h = rotated ? crtc->width : crtc->height;
                    if (dpiX) *dpiX = w * 25.4 / info->mm_width;
                    if (dpiY) *dpiY = h * 25.4 / info->mm_height;
                    ok = true;
                }
                if (crtc) XRRFreeCrtcInfo(crtc);
            }
            if (info) XRRFreeOutputInfo(info);
        }
    }
    XRRFreeScreenResources(res);
    return ok;
}

namespace {

bool NameHas(const char* name, const char* word) { return name && strcasestr(name, word); }

// The kind of one XInput device, 0 when it is none of ours.
unsigned DeviceKind(const XIDeviceInfo& d) {
    // Leaves out keyboards and the master pointers, which merge the input of several real devices.
    if (d.use != XISlavePointer && d.use != XIFloatingSlave) return 0;
    // Tested before the pen words, since an eraser's name may hold "pen" or "stylus" too.
    if (NameHas(d.name, "eraser")) return ZOR_INPUT_ERASER;
    // The space beside "pen" keeps a word such as "suspend" from matching.
    if (NameHas(d.name, "stylus") || NameHas(d.name, " pen") || NameHas(d.name, "pen ") ||
        NameHas(d.name, "tablet"))
        return ZOR_INPUT_PEN;
    for (int i = 0; i < d.num_classes; ++i) {
        if (d.classes[i]->type != XITouchClass) continue;
        auto* t = reinterpret_cast<XITouchClassInfo*>(d.classes[i]);
        // Direct touch acts where the finger is, as on a screen; dependent touch moves a pointer.
        return t->mode == XIDirectTouch ? ZOR_INPUT_TOUCHSCREEN : ZOR_INPUT_TOUCHPAD;
    }
    if (NameHas(d.name, "touchscreen")) return ZOR_INPUT_TOUCHSCREEN;
    if (NameHas(d.name, "touchpad") || NameHas(d.name, "trackpad")) return ZOR_INPUT_TOUCHPAD;
    return 0;
}

}  // namespace

// Answers the number of devices whose kind is in mask, just the first unless all is set. maxIds
// limits the search only when ids is given.
int findTouchAndTabletDevices(Display* dpy, char* names, int size, int* ids, int maxIds,
                              unsigned mask, bool all) {
    if (names && size > 0) names[0] = '\0';
    if (!dpy) return 0;
    int opcode, ev, err;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &ev, &err)) return 0;
    // XInput 2.2 is the first version with touch classes; the call overwrites both numbers with
    // the server's answer.
    int major = 2, minor = 2;
    if (XIQueryVersion(dpy, &major, &minor) != Success) return 0;
    int n = 0;
    XIDeviceInfo* devs = XIQueryDevice(dpy, XIAllDevices, &n);
    if (!devs) return 0;
    int count = 0;
    std::string joined;
    for (int i = 0; i < n; ++i) {
        if (!(DeviceKind(devs[i]) & mask)) continue;
        if (ids && count >= maxIds) break;
        if (ids) ids[count] = devs[i].deviceid;
        if (!joined.empty()) joined += ';';
        joined += devs[i].name ? devs[i].name : "";
        ++count;
        if (!all) break;
    }
    XIFreeDeviceInfo(devs);
    if (names && size > 0) {
        // Cuts the list to fit with its ending zero: with size 4, "abcdef" becomes "abc".
        size_t len = joined.size() < (size_t)size ? joined.size() : (size_t)size - 1;
        std::memcpy(names, joined.data(), len);
        names[len] = '\0';
    }
    return count;
}

// Prefers the user's Xft.dpi setting, then the screen's reported width, then 96.
double GetXftDPI(Display* dpy) {
    if (!dpy) return 96.0;
    // Xlib fetched this text when the display was opened, so later changes are not seen here; it
    // belongs to Xlib and must not be freed.
    if (const char* rm = XResourceManagerString(dpy)) {
        // Lines "Xft.dpi:\t96".
        for (const char* p = rm; p && *p;) {
            // Matches at the start of a line only; strtod skips the tab, and a value that is not
            // positive lets the search go on.
            if (std::strncmp(p, "Xft.dpi:", 8) == 0) {
                double v = std::strtod(p + 8, nullptr);
                if (v > 0) return v;
            }
            p = std::strchr(p, '\n');
            if (p) ++p;
        }
    }
    int s = DefaultScreen(dpy);
    int mm = DisplayWidthMM(dpy, s);
    if (mm > 0) return DisplayWidth(dpy, s) * 25.4 / mm;
    return 96.0;
}
