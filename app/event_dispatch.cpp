// X event dispatch: one table from event type to handler. Handlers are thin:
// they find the owning object through its X context and call it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/event.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "functions/shortcut_keys.h"
#include "services/screen_saver.h"
#include "shell/indicator.h"
#include "shell/pager.h"
#include "shell/selections.h"
#include "shell/taskbar.h"
#include "widgets/composite_hints.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"
#include "wm/window_query.h"

WmEvent gWmEvent;
// Other code calls the handlers through the base class and needs no knowledge of WmEvent.
Event& gEvent = gWmEvent;

namespace {

using Handler = void (*)(XEvent* ev);

// A key bound to the power-button program must not wake the monitor.
bool IsPowerKeyCommand(const char* command) {
    // A substring test, so a path before the name or further arguments after it still match; a
    // null command does not.
    return command &&
           (strstr(command, "vev-arudi-rev") || strstr(command, "buttonpressed.sh power"));
}

void WakeMonitor() {
    DpmsOn();
    if (gScreenSaver && gScreenSaver->GetLocker()) StartLockDpmsTimer();
}

void OnKeyPress(XEvent* ev) {
    ClearBusyState();
    // Read before the handler, because the key's own command may switch the monitor. Off before
    // and still off afterwards means wake it; a key that has just switched it off finds wasOff
    // false and leaves it dark.
    bool wasOff = IsDpmsOff();
    gEvent.HandleKeyPress(&ev->xkey);
    const char* command = nullptr;
    if (gShortcutKeys && gShortcutKeys->lastMatched) {
        command = gShortcutKeys->lastMatched->command;
        // Cleared once read, so that a later key without a match is not judged by this shortcut's
        // command.
        gShortcutKeys->lastMatched = nullptr;
    }
    if (IsPowerKeyCommand(command)) return;
    if (wasOff && IsDpmsOff()) WakeMonitor();
}

void OnKeyRelease(XEvent* ev) { gEvent.HandleKeyRelease(&ev->xkey); }

void OnButtonPress(XEvent* ev) {
    ClearBusyState();
    // Unlike a key press, a button press has no command to examine first, so the monitor is woken
    // before the handler runs.
    if (IsDpmsOff()) WakeMonitor();
    gEvent.HandleButtonPress(&ev->xbutton);
    // Stored after the handler, which still sees the previous press.
    gEvent.pressX = ev->xbutton.x_root;
    gEvent.pressY = ev->xbutton.y_root;
}

void OnButtonRelease(XEvent* ev) { gEvent.HandleButtonRelease(&ev->xbutton); }
void OnMotionNotify(XEvent* ev) { gEvent.HandleMotionNotify(&ev->xmotion); }
void OnEnterNotify(XEvent* ev) { gEvent.HandleEnterNotify(&ev->xcrossing); }
void OnLeaveNotify(XEvent* ev) { gEvent.HandleLeaveNotify(&ev->xcrossing); }
void OnFocusIn(XEvent* ev) { gEvent.HandleFocusIn(&ev->xfocus); }
void OnFocusOut(XEvent* ev) { gEvent.HandleFocusOut(&ev->xfocus); }
void OnExpose(XEvent* ev) { gEvent.HandleExpose(&ev->xexpose); }
void OnVisibilityNotify(XEvent* ev) {
    if (UsePager && gPager && ev->xvisibility.window == gPager->frameWindow)
        gPager->visibility = ev->xvisibility.state;
}

void OnDestroyNotify(XEvent* ev) { gEvent.HandleDestroyNotify(&ev->xdestroywindow); }

// Only the synthetic UnmapNotify of an ICCCM withdrawal is taken from the
// root window.
void OnUnmapNotify(XEvent* ev) {
    // Unmaps reported on other windows pass, whether real or sent.
    if (ev->xunmap.event == gRoot && !ev->xunmap.send_event) return;
    gEvent.HandleUnmapNotify(&ev->xunmap);
}

void OnMapNotify(XEvent* ev) { gEvent.HandleMapNotify(&ev->xmap); }

void OnMapRequest(XEvent* ev) {
    // The grab keeps other clients from changing or destroying the window while the request is
    // handled.
    GrabServer(gDisplay);
    gEvent.HandleMapRequest(&ev->xmaprequest);
    UngrabServer(gDisplay);
}

// The locker moved or changed: the windows that stay above all others are
// restacked in their order.
void KeepOnTopWindowsAbove() {
    // Room for the focus holder, an owner and a frame per window, a
    // virtual keyboard found by name and the locker.
    std::vector<Window> windows(static_cast<size_t>(3 + 2 * gDesktop.windows.count));
    int count = 0;
    CollectOnTopWindows(windows.data(), &count);
    RestackWindows(gDisplay, windows.data(), count);
}

// While locked, a top-level window restacked above the locker goes below
// it again.
void KeepBelowLocker(Window w) {
    const Window locker = gScreenSaver->GetLockerWindow();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(gDisplay, gRoot, &root, &parent, &children, &n) || !children) return;
    int lockerAt = -1, windowAt = -1;
    for (unsigned i = 0; i < n; ++i) {
        if (children[i] == locker) lockerAt = static_cast<int>(i);
        if (children[i] == w) windowAt = static_cast<int>(i);
    }
    XFree(children);
    // Also covers a missing locker and a window that is no longer a child of the root, whose index
    // stays -1 and is below any locker index.
    if (lockerAt < 0 || windowAt <= lockerAt) return;
    // One place more than in KeepOnTopWindowsAbove, for w itself: 10 managed windows give 24
    // entries.
    std::vector<Window> windows(static_cast<size_t>(4 + 2 * gDesktop.windows.count));
    int count = 0;
    CollectOnTopWindows(windows.data(), &count);
    // Added last, w ends up lowest in the restacked list, beneath the windows collected before it.
    windows[count++] = w;
    RestackWindows(gDisplay, windows.data(), count);
}

void OnConfigureNotify(XEvent* ev) {
    const XConfigureEvent& ce = ev->xconfigure;
    // The locker's own change is tested first, since the next branch would otherwise treat it as a
    // window to put below itself.
    if (gScreenSaver && ce.window && ce.window == gScreenSaver->GetLockerWindow()) {
        KeepOnTopWindowsAbove();
        return;
    }
    // Excluding the root itself lets a change of the screen size reach the RandR branch even while
    // locked.
    if (gScreenSaver && gScreenSaver->GetLocker() && ce.event == gRoot && ce.window != gRoot) {
        KeepBelowLocker(ce.window);
        return;
    }
    if (gHasRandr && ce.window == RootWindow(gDisplay, gScreen)) {
        fprintf(stderr,
                "dar-od: ConfigureNotify: for root window %d %d - process as randr event type %d\n",
                ce.width, ce.height, gEvent.randrEventBase);
        // HandleScreenChange receives a plain ConfigureNotify here and a RandR event from
        // DispatchExtensionEvent, so it must check the type before reading extension fields.
        gEvent.HandleScreenChange(ev);
    }
}

// Another client took the tray selection: the tray gives it up. The clear
// of a bar that was rebuilt (its tray released the selection) is not the
// new bar's.
void OnSelectionClear(XEvent* ev) {
    // Runs for every cleared selection, the tray's included; the tray test below comes in
    // addition.
    HandleSelectionClear(&ev->xselectionclear);
    if (gTraySelectionAtom != None && ev->xselectionclear.selection == gTraySelectionAtom) {
        if (gTaskbar && ev->xselectionclear.window == gTaskbar->tray)
            ReleaseTraySelection(gTaskbar->tray);
    }
}

void OnSelectionRequest(XEvent* ev) { SelectionRequestProc(&ev->xselectionrequest); }

void OnConfigureRequest(XEvent* ev) { gEvent.HandleConfigureRequest(&ev->xconfigurerequest); }
void OnCirculateRequest(XEvent* ev) { gEvent.HandleCirculateRequest(&ev->xcirculaterequest); }
void OnPropertyNotify(XEvent* ev) { gEvent.HandlePropertyNotify(&ev->xproperty); }
void OnColormapNotify(XEvent* ev) { gEvent.HandleColormapNotify(&ev->xcolormap); }
void OnClientMessage(XEvent* ev) { gEvent.HandleClientMessageEvent(&ev->xclient); }
// Gives a type a table entry, so DispatchEvent treats it as handled and does not go on to the
// extension tests.
void Ignore(XEvent*) {}

struct Entry {
    int type;
    Handler handler;
};

// The order of the rows has no effect, as each is stored under its type; of two rows with the same
// type the later would win.
constexpr Entry kEntries[] = {
    {KeyPress, OnKeyPress},
    {KeyRelease, OnKeyRelease},
    {ButtonPress, OnButtonPress},
    {ButtonRelease, OnButtonRelease},
    {MotionNotify, OnMotionNotify},
    {EnterNotify, OnEnterNotify},
    {LeaveNotify, OnLeaveNotify},
    {FocusIn, OnFocusIn},
    {FocusOut, OnFocusOut},
    {Expose, OnExpose},
    {VisibilityNotify, OnVisibilityNotify},
    {DestroyNotify, OnDestroyNotify},
    {UnmapNotify, OnUnmapNotify},
    {MapNotify, OnMapNotify},
    {MapRequest, OnMapRequest},
    {ReparentNotify, Ignore},
    {SelectionNotify, Ignore},
    {ConfigureNotify, OnConfigureNotify},
    {ConfigureRequest, OnConfigureRequest},
    {CirculateRequest, OnCirculateRequest},
    {PropertyNotify, OnPropertyNotify},
    {ColormapNotify, OnColormapNotify},
    {ClientMessage, OnClientMessage},
    {SelectionClear, OnSelectionClear},
    {SelectionRequest, OnSelectionRequest},
};

// Spreads the rows over an array indexed by event type: KeyPress is 2, so t[2] becomes OnKeyPress.
// Types without a row stay null. Because this runs at compile time, a type outside the array fails
// the build.
constexpr std::array<Handler, LASTEvent> BuildTable() {
    std::array<Handler, LASTEvent> t{};
    for (const Entry& e : kEntries) t[e.type] = e.handler;
    return t;
}

constexpr std::array<Handler, LASTEvent> kHandlers = BuildTable();

// A window's content changed: its damage is taken so more reports come.
void OnDamageNotify(XDamageNotifyEvent* ev) {
    XPointer found = nullptr;
    // XFindContext returns 0 on success; a drawable without a record is skipped.
    if (XFindContext(gDisplay, ev->drawable, gLumoContext, &found) != 0 || !found) return;
    Lumo* lumo = reinterpret_cast<Lumo*>(found);
    // The two None arguments clear the whole damage region. Doing so before drawing means that a
    // change made during the drawing raises a new report instead of being lost.
    if (lumo->damage) XDamageSubtract(gDisplay, lumo->damage, None, None);
    lumo->RenderThumbnail(lumo->previewPicture, false);
    if (lumo->miniature && lumo->miniature->picture)
        lumo->RenderThumbnail(lumo->miniature->picture, false);
    if (lumo->switcherPicture) lumo->RenderThumbnail(lumo->switcherPicture, false);
}

// Events of the X extensions, tested in this order.
void DispatchExtensionEvent(XEvent* ev) {
    // Extension event numbers are assigned by the server, so each type is a base plus an offset.
    // With a base of 89, RRScreenChangeNotify (0) is 89 and RRNotify (1) is 90. A base of 0 means
    // there is nothing to match.
    if (gHasRandr && gEvent.randrEventBase > 0 &&
        (ev->type == gEvent.randrEventBase + RRScreenChangeNotify ||
         ev->type == gEvent.randrEventBase + RRNotify)) {
        gEvent.HandleScreenChange(ev);
        return;
    }
    if (gHasShape && gEvent.shapeEventBase > 0 && ev->type == gEvent.shapeEventBase + ShapeNotify) {
        gEvent.HandleShapeNotify(ev);
        return;
    }
    if (gEvent.xfixesEventBase > 0 && ev->type == gEvent.xfixesEventBase + XFixesSelectionNotify) {
        // The owner of a watched selection changed, so a remembered answer about the composite
        // manager may no longer hold.
        ForgetCompositeManagerAnswer();
        return;
    }
    // With a ThumbSize of 0 there are no thumbnails to refresh, and damage reports are dropped.
    if (ThumbSize != 0 && gEvent.damageEventBase > 0 &&
        ev->type == gEvent.damageEventBase + XDamageNotify) {
        OnDamageNotify(reinterpret_cast<XDamageNotifyEvent*>(ev));
        return;
    }
}

}  // namespace

// The indicator code sees each event first and ends the dispatch by returning true. The range test
// must precede the table lookup, because extension types lie beyond LASTEvent. A core type without
// a handler goes on to the extension tests, and what matches nothing there is dropped.
void WmEvent::DispatchEvent(XEvent* ev) {
    if (HandleIndicatorEvent(ev)) return;
    if (ev->type >= 0 && ev->type < LASTEvent && kHandlers[ev->type]) {
        kHandlers[ev->type](ev);
        return;
    }
    DispatchExtensionEvent(ev);
}
