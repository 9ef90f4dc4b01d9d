// Docking a window into the tray: a frame window in the taskbar's tray
// window holds it, and an XEMBED client is told it is embedded.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "shell/indicator.h"
#include "shell/taskbar.h"
#include "widgets/mz_image.h"
#include "widgets/tooltip.h"
#include "wm/atoms.h"
#include "wm/property_reader.h"

namespace {

// Embeds an application's window in the tray: a frame window inside the taskbar's tray window
// becomes its parent, and the client is sized to the tray icon. Dock needs a taskbar with a tray
// and an open display, and it lists the indicator, reparents and maps the window, then has the
// taskbar lay the tray out again. DockNewTrayWindow does the same for a window without an
// indicator, creating one first and deleting it if Dock fails.
Atom XembedAtom() {
    static Atom atom = None;
    if (atom == None && gDisplay) atom = XInternAtom(gDisplay, "_XEMBED", False);
    return atom;
}

// Where a new indicator goes: after the tray toggle, else at the head.
void ListInTray(Indicator* i) {
    // An indicator that docks again keeps its place in the list.
    if (gIndicators.Contains(i)) return;
    ListIterator<Indicator> it(gIndicators);
    while (Indicator* other = it.Next()) {
        if (other->functionString && std::strcmp(other->functionString, "ZORWM_TRAY_TOGGLE") == 0) {
            // Inserting after the toggle means stepping to the following node and inserting before
            // it. When the toggle is the tail there is no such node, so the new indicator is
            // appended.
            if (!it.current->next) {
                gIndicators.InsertTail(i);
            } else {
                it.Next();
                it.InsertBefore(i);
            }
            return;
        }
    }
    gIndicators.InsertHead(i);
}

}  // namespace

bool Indicator::Dock(Window w, pid_t launched) {
    // The window is recorded before the checks, so a failed dock leaves client set;
    // DockNewTrayWindow clears it before it deletes the indicator.
    client = w;
    if (launched >= 1 && launched == gLastLaunchPid) ClearBusyState();
    if (!gTaskbar || !gTaskbar->tray || !gDisplay) return false;
    XWindowAttributes a{};
    bool readable;
    {
        XErrorTrap trap;
        readable = XGetWindowAttributes(gDisplay, w, &a) != 0;
    }
    if (!readable) {
        LogMessage("Can't get tray window attrs!");
        return false;
    }
    const int S = gTrayIconSize;
    clientDepth = a.depth;
    // The client belongs to another process and can vanish at any moment, so errors from the
    // requests below are trapped until the method returns.
    XErrorTrap trap;
    if (!frame) {
        XSetWindowAttributes fa{};
        fa.background_pixel = TaskbarColor.pixel;
        fa.event_mask = EnterWindowMask | LeaveWindowMask;
        frame = XCreateWindow(gDisplay, gTaskbar->tray, x, y, static_cast<unsigned>(S),
                              static_cast<unsigned>(S), 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWBackPixel | CWEventMask, &fa);
    }
    LoadImage(false);
    if (!(gDecorTheme && gTaskbar->trayBackground) && TaskbarImage && gTaskbar->frameBackground) {
        ReleaseImage(backgroundPiece);
        backgroundPiece = gTaskbar->frameBackground;
        // The piece is shared with the taskbar, so it takes its own reference, which a later
        // ReleaseImage gives back.
        ++backgroundPiece->refCount;
        backgroundPiece->SetBackground(frame);
    }
    {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(gDisplay, w, &root, &parent, &kids, &n) && parent != frame)
            formerParent = parent;
        if (kids) XFree(kids);
    }
    // Listing comes before the layout below because LayoutIndicators places just the indicators it
    // finds in gIndicators.
    ListInTray(this);
    XSetWindowBorderWidth(gDisplay, w, 0);
    XResizeWindow(gDisplay, w, static_cast<unsigned>(S), static_cast<unsigned>(S));
    XReparentWindow(gDisplay, w, frame, 0, 0);
    if (embedded) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XembedAtom();
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
        e.xclient.data.l[2] = 0;
        e.xclient.data.l[3] = static_cast<long>(gTaskbar->tray);
        e.xclient.data.l[4] = 0;  // protocol version
        XSendEvent(gDisplay, w, False, NoEventMask, &e);
    } else {
        gExternalTrayItems.Remove(this);
    }
    XMapWindow(gDisplay, w);
    XMapWindow(gDisplay, frame);
    gTaskbar->LayoutTray(false);
    gTaskbar->DrawTray(false);
    gTaskbar->ArrangeButtons(true, false, false);
    if (IsSecurityLabelIndicator()) {
        char text[256];
        FormatSecurityLabelText(text, sizeof text);
        std::free(tooltipText);
        tooltipText = strdup(text);
    }
    if (tooltip && tooltipText && *tooltipText) tooltip->SetText(tooltipText);
    {
        PropertyReply r;
        if (GetPropertyReply(w, XA_ZOR_QT5_TRAY_ICON, 0, 1, AnyPropertyType, false, &r))
            qt5Icon = true;
    }
    long mask = StructureNotifyMask;
    // X lets one client at a time select button presses on a window, so they are requested only
    // when there is a function to run.
    if (functionNumber) mask |= ButtonPressMask | ButtonReleaseMask;
    if (HasTrueColourImage()) mask |= ExposureMask;
    if (qt5Icon) mask |= PropertyChangeMask | ExposureMask;
    XSelectInput(gDisplay, w, mask);
    // The LoadImage near the top ran before the property was read, so a newly found Qt 5 icon is
    // fetched and drawn here.
    if (qt5Icon && !image) LoadImage(true);
    return true;
}

bool DockNewTrayWindow(Window w, pid_t pid) {
    auto* i = new Indicator(nullptr, "external(xembedded)", nullptr, nullptr, nullptr);
    if (i->Dock(w, pid)) return true;
    // A failed dock leaves nothing behind.
    i->client = 0;
    delete i;
    return false;
}
