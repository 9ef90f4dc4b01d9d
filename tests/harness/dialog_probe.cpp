/*
 * Looks for a dialog two levels below the root: a visible override-redirect frame with a body
 * window inside, known by its title. WaitDialog repeats that search until the body is also the
 * active window, and SendKeys then has xdotool type into the display.
 */
#include "harness/dialog_probe.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "harness/process.h"

namespace harness {

DialogWindows FindDialog(Display* dpy, const std::string& prefix) {
    DialogWindows found;
    Window rootRet, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootRet, &parent, &kids, &n)) return found;
    // The search ends with the first frame that holds a match. Within that frame the last matching
    // child wins.
    for (unsigned i = 0; i < n && !found.body; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, kids[i], &a) || !a.override_redirect ||
            a.map_state != IsViewable)
            continue;
        Window r2, p2, *inner = nullptr;
        unsigned m = 0;
        if (!XQueryTree(dpy, kids[i], &r2, &p2, &inner, &m)) continue;
        for (unsigned k = 0; k < m; ++k) {
            // The name is compound text: its ASCII bytes stand as they are.
            XTextProperty prop{};
            if (XGetWMName(dpy, inner[k], &prop) && prop.value) {
                std::string name(reinterpret_cast<char*>(prop.value), prop.nitems);
                // rfind at position 0 compares the start of the title alone, so "Exit" matches
                // "Exit now" but not "No Exit".
                if (name.rfind(prefix, 0) == 0) found = {kids[i], inner[k], name};
                XFree(prop.value);
            }
        }
        if (inner) XFree(inner);
    }
    if (kids) XFree(kids);
    return found;
}

static Window ActiveWindow(Display* dpy) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window w = 0;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy),
                           XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data && count == 1)
        w = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return w;
}

DialogWindows WaitDialog(Display* dpy, const std::string& prefix) {
    DialogWindows f;
    WaitUntil([&] {
        f = FindDialog(dpy, prefix);
        return f.body != 0 && ActiveWindow(dpy) == f.body;
    });
    // After a time-out this is the result of the last search, so a dialog that was found but never
    // became active is still returned.
    return f;
}

bool SendKeys(const std::string& display, const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "60"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    return Run(argv, {{"DISPLAY", display}}).code == 0;
}

}  // namespace harness
