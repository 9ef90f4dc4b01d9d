// The XDND target side: which of our windows take drops, the answers to
// the source, and where a drop's files go.
#include "shell/xdnd.h"

#include <X11/Xatom.h>
#include <sys/stat.h>

#include <cstring>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "shell/drop_uris.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/pager.h"
#include "shell/selections.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "shell/xdnd_targets.h"
#include "widgets/confirm_dialog.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/lumo_flags.h"
#include "wm/property_reader.h"
#include "wm/stacking.h"
#include "zorcore/dirs.h"
#include "zorcore/messages.h"

// Zero means that no drag is followed. XdndEnter sets it and ForgetXdndTarget clears it; positions
// and drops naming another source are not followed.
Window gDndSource = 0;
std::vector<Atom> gDndOfferedTypes;
Atom gDndAcceptedType = None;
Atom gDndAction = None;
Point gDndDropPoint;

namespace {

bool Offered(Atom type) {
    for (Atom a : gDndOfferedTypes)
        if (a == type) return true;
    return false;
}

bool IsPagerDropWindow(Window w) { return PagerMultiDesktop && gPager && gPager->IsPagerWindow(w); }

// The window manager's own drag, named by the root (handled in place) or
// by the proxy (through the server).
bool OwnSource(Window w) { return w && (w == gRoot || (gDndProxyWindow && w == gDndProxyWindow)); }

bool IsXdndType(Atom t) {
    return t == XA_XdndEnter || t == XA_XdndPosition || t == XA_XdndLeave || t == XA_XdndDrop ||
           t == XA_XdndStatus || t == XA_XdndFinished;
}

// A file dragged onto a task button brings its window forward.
void SpringRaise(Lumo* l) {
    // The window in gAutoRaiseLumo is left alone. This runs again for further messages of the same
    // drag, so it must bear being repeated.
    if (!l || l == gAutoRaiseLumo) return;
    if (l->state & WS_MINIMIZED) l->RestoreWindow(false, false, false);
    l->RaiseWindow(true);
}

void RaiseUnderPointerOnTaskbar() {
    if (!gTaskbar || !gTaskbar->inner) return;
    Window root, child;
    int rx, ry, x, y;
    unsigned mask;
    {
        XErrorTrap trap;
        // Asks for the pointer relative to the inner window, because the button rectangles are
        // compared in that window's coordinates. False means the pointer is on another screen or
        // the request failed.
        if (!XQueryPointer(gDisplay, gTaskbar->inner, &root, &child, &rx, &ry, &x, &y, &mask))
            return;
    }
    if (x <= 0 || y <= 0) return;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
        TaskbarButton* b = n->item->taskbarButton;
        // The right and bottom edges are exclusive: a button at x 100 with width 80 is hit from
        // 100 to 179. The first match ends the search.
        if (b && x >= b->rect.x && y >= b->rect.y &&
            x < b->rect.x + static_cast<int>(b->rect.width) &&
            y < b->rect.y + static_cast<int>(b->rect.height)) {
            SpringRaise(n->item);
            return;
        }
    }
}

TaskbarButton* TaskButtonOfWindow(Window w) {
    // Zero is refused first, so it cannot match a button whose window is still zero.
    if (!w) return nullptr;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
        if (n->item->taskbarButton && n->item->taskbarButton->window == w)
            return n->item->taskbarButton;
    return nullptr;
}

bool InEmbeddedPager(const Point& p) {
    if (!UsePager || !gPager || !(EmbeddedPager || EmbeddedPagerAtLeft)) return false;
    // The embedded pager fills the taskbar's pager window.
    if (!gTaskbar || !gTaskbar->pagerWindow || !gDisplay) return false;
    int x = 0, y = 0;
    Window child = 0;
    XErrorTrap trap;
    // Translating the window's corner 0,0 gives its place on the root, which is what p is measured
    // in. With x at 200 and a width of 120, points from 200 to 319 are inside.
    if (!XTranslateCoordinates(gDisplay, gTaskbar->pagerWindow, gRoot, 0, 0, &x, &y, &child))
        return false;
    return p.x >= x && p.y >= y && p.x < x + gTaskbar->pagerWidth &&
           p.y < y + gTaskbar->pagerHeight;
}

void Send(Window to, XEvent* ev) {
    // The receiver is often another program's window that can vanish at any moment; the trap
    // covers the X error this would raise. With an empty event mask the event goes to the client
    // that created the window.
    XErrorTrap trap;
    XSendEvent(gDisplay, to, False, 0, ev);
}

XEvent Message(Atom type, Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = gDisplay;
    e.xclient.window = window;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    return e;
}

// Tells the source how the drop ended. It reads gDndSource and gDndAction, so it must run before
// ForgetXdndTarget clears the source. An own drag gets the answer by a direct call, without a
// round trip through the server.
void Finish(Window window, bool accepted) {
    XEvent e = Message(XA_XdndFinished, gDndSource);
    e.xclient.data.l[0] = static_cast<long>(window);
    e.xclient.data.l[1] = accepted ? 1 : 0;
    e.xclient.data.l[2] = accepted ? static_cast<long>(gDndAction) : None;
    if (OwnSource(gDndSource))
        HandleXdndFinished(&e.xclient);
    else if (gDndSource)
        Send(gDndSource, &e);
}

// Pages count from 0 but the folders from 1, so index 0 gives /Desktops/Desktop1 below the home
// directory.
std::string PageFolder(int index) {
    const char* home = GetZorDir(ZOR_DIR_HOME);
    return std::string(home ? home : "") + "/Desktops/Desktop" + std::to_string(index + 1);
}

bool IsFolder(const char* path) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Where a drop on the window goes; false refuses it.
bool ChooseDestination(Window w, std::string* dest, MenuItem** item) {
    *item = nullptr;
    // The cases below are tried in order and the first that fits the window decides. item is set
    // just for an icon that is to be run with the files. dest may already be filled when false is
    // returned, so the caller must go by the result.
    const bool uris = Offered(XA_TEXT_URI_LIST);
    auto dir = [](int n) {
        const char* d = GetZorDir(n);
        return std::string(d ? d : "");
    };
    // No type test is needed here: if no type was accepted for a foreign drag, HandleXdndDrop
    // fetches no data and refuses the drop.
    if (w == gRoot || (gDndProxyWindow && w == gDndProxyWindow)) {
        *dest = dir(ZOR_DIR_DESKTOP);
        return true;
    }
    if (QuickLaunchButtonWindow(w)) {
        *dest = dir(ZOR_DIR_TOOLBAR);
        return uris;
    }
    if ((gTaskbar && w == gTaskbar->inner) || IsPagerDropWindow(w)) {
        if (!uris) return false;
        Window root, child;
        int rx = 0, ry = 0, x, y;
        unsigned mask;
        {
            // XdndDrop carries no coordinates, so the pointer is asked for again to find the page
            // it is on now.
            XErrorTrap trap;
            XQueryPointer(gDisplay, gRoot, &root, &child, &rx, &ry, &x, &y, &mask);
        }
        gDndDropPoint = Point{rx, ry};
        if (gTaskbar) gTaskbar->DndMotionOverButtons(0, false, 0, 0);
        if (PagerMultiDesktop && InEmbeddedPager(gDndDropPoint)) {
            // PagerPageAt may give a number that is no page, which refuses the drop. Page 2 leads
            // to the folder Desktop3.
            const int page = PagerPageAt(gDndDropPoint);
            if (page < 0 || page >= PagerPageCount()) return false;
            *dest = PageFolder(page);
            return true;
        }
        *dest = dir(ZOR_DIR_TOOLBAR);
        return true;
    }
    if (MenuItem* icon = DesktopIconItemOfWindow(w)) {
        RedrawDesktopIconOfWindow(w, false);
        if (!uris || !icon->desktopFile || !*icon->desktopFile) return false;
        struct stat st;
        // An icon whose file no longer exists takes no drop.
        if (stat(icon->desktopFile, &st) != 0) return false;
        const char* file = icon->desktopFile;
        // The order matters: the trash and items that take file arguments are recognised before
        // the two file names are looked for, and a plain folder is tried last. Whatever is left
        // refuses the drop.
        if (IsTrashMenuItem(icon)) {
            *dest = dir(ZOR_DIR_TRASH);
        } else if (GetMenuItemFileArgKind(icon) != 0) {
            *dest = dir(ZOR_DIR_RUN);
            *item = icon;
        } else if (std::strstr(file, "/mydoc.desktop")) {
            *dest = dir(ZOR_DIR_DOCUMENTS);
        } else if (std::strstr(file, "/myhome.desktop")) {
            const char* home = getenv("HOME");
            *dest = home ? home : "";
        } else if (IsFolder(file)) {
            *dest = file;
        } else {
            return false;
        }
        return true;
    }
    if (Menu* menu = MenuOfWindow(w)) {
        menu->OnDragMotion(0, false, Point{0, 0});
        // The first entry's file stands for the whole menu, so an empty menu, or one whose first
        // entry has no file, refuses the drop.
        const MenuItem* first = menu->itemList;
        if (!first || !first->desktopFile) return false;
        *dest = first->desktopFile;
        return true;
    }
    return false;
}

}  // namespace

// gDndAction and gDndDropPoint keep their values. HandleXdndDrop relies on this: it still passes
// gDndAction on after calling here.
void ForgetXdndTarget() {
    gDndOfferedTypes.clear();
    gDndSource = 0;
    gDndAcceptedType = None;
    if (gTaskbar) gTaskbar->DndMotionOverButtons(0, false, 0, 0);
}

namespace {
// The window code passes every client message to the peer first.
[[maybe_unused]] const bool kDropMessageHookSet = (gDropMessageHook = HandleXdndMessage, true);
}  // namespace

bool HandleXdndMessage(XClientMessageEvent* ev) {
    // False leaves the message to the window code; true means it was consumed here.
    if (!ev || !gDisplay || ev->format != 32 || !IsXdndType(ev->message_type)) return false;
    const Window w = ev->window;
    const Atom type = ev->message_type;
    if (type == XA_XdndStatus || type == XA_XdndFinished) {
        // Status and Finished are answers, so the window they are addressed to is the source of
        // the drag and must be one of our own.
        if (!OwnSource(w)) return false;
        if (type == XA_XdndStatus)
            HandleXdndStatus(ev);
        else
            HandleXdndFinished(ev);
        return true;
    }
    // A task button just brings its window forward. The message is consumed without an answer and
    // the target state stays as it was.
    if (TaskbarButton* b = TaskButtonOfWindow(w)) {
        SpringRaise(b->owner);
        return true;
    }
    // Taken once before the handlers run: it decides whether the icon is redrawn as marked on
    // enter and as unmarked after leave or drop.
    const bool icon = DesktopIconItemOfWindow(w) != nullptr;
    const bool routed = w == gRoot || (gDndProxyWindow && w == gDndProxyWindow) ||
                        (gTaskbar && w == gTaskbar->inner) || QuickLaunchButtonWindow(w) ||
                        MenuOfWindow(w) || IsPagerDropWindow(w) || icon;
    if (!routed) return false;
    if (UseTaskbar && gTaskbar && w == gTaskbar->inner) RaiseUnderPointerOnTaskbar();
    if (type == XA_XdndEnter) {
        if (icon) RedrawDesktopIconOfWindow(w, true);
        HandleXdndEnter(ev);
    } else if (type == XA_XdndPosition) {
        HandleXdndPosition(ev);
    } else if (type == XA_XdndLeave) {
        HandleXdndLeave(ev);
        if (icon) RedrawDesktopIconOfWindow(w, false);
    } else {
        // Of the six message types just XdndDrop is left at this point.
        HandleXdndDrop(ev);
        if (icon) RedrawDesktopIconOfWindow(w, false);
    }
    return true;
}

void HandleXdndEnter(XClientMessageEvent* ev) {
    const long* l = ev->data.l;
    gDndSource = static_cast<Window>(l[0]);
    // A drag that ended without XdndLeave leaves nothing behind.
    gDndOfferedTypes.clear();
    gDndAcceptedType = None;
    bool uris = false;
    // The message itself has room for three types; unused places hold None.
    for (int i = 2; i <= 4; ++i)
        if (l[i] != None) {
            gDndOfferedTypes.push_back(static_cast<Atom>(l[i]));
            uris = uris || static_cast<Atom>(l[i]) == XA_TEXT_URI_LIST;
        }
    // Bit 0 of the second value says that the source has more than three types and lists them in a
    // property on its window. Reading it costs a round trip, so it is skipped when the URI list
    // was already found. Types met twice do no harm, since Offered looks for a first match.
    if (!uris && (l[1] & 1) && !OwnSource(gDndSource)) {
        long types[100];
        const int n = ReadCardinals(gDndSource, XA_XdndTypeList, XA_ATOM, types, 100);
        for (int i = 0; i < n; ++i) gDndOfferedTypes.push_back(static_cast<Atom>(types[i]));
    }
}

void HandleXdndPosition(XClientMessageEvent* ev) {
    const long* l = ev->data.l;
    // A position is followed just for the source that entered; others get no answer.
    if (!gDndSource || gDndSource != static_cast<Window>(l[0])) return;
    const Window w = ev->window;
    gDndAction = static_cast<Atom>(l[4]);
    // The root point is packed into one value, x in the upper 16 bits: 300,40 arrives as 19660840.
    // The cast to int16_t restores negative coordinates, so 0xFFF6 becomes -10.
    const unsigned long xy = static_cast<unsigned long>(l[2]);
    gDndDropPoint =
        Point{static_cast<int16_t>((xy >> 16) & 0xFFFF), static_cast<int16_t>(xy & 0xFFFF)};
    // These two tests go by the point and not by the window, so they can hold whichever window the
    // message names.
    const bool toolbar = IsInQuickLaunchArea(gDndDropPoint);
    const bool embedded = InEmbeddedPager(gDndDropPoint);
    const bool pagerWin = !embedded && IsPagerDropWindow(w);
    bool accept = false;
    if (w == gRoot || (gDndProxyWindow && w == gDndProxyWindow) || toolbar || embedded ||
        pagerWin) {
        accept = Offered(XA_TEXT_URI_LIST);
        if (accept) gDndAcceptedType = XA_TEXT_URI_LIST;
        if (w != gRoot && toolbar && gTaskbar)
            gTaskbar->DndMotionOverButtons(w, true, gDndDropPoint.x, gDndDropPoint.y);
    }
    // For an icon this replaces the decision made above. A menu just follows the drag, and accept
    // keeps its value.
    if (DesktopIconItemOfWindow(w)) {
        gDndAcceptedType = None;
        accept = Offered(XA_TEXT_URI_LIST);
        if (accept) gDndAcceptedType = XA_TEXT_URI_LIST;
    } else if (Menu* menu = MenuOfWindow(w)) {
        menu->FollowXdndDrag(w, gDndDropPoint);
    }
    // Refusals are answered too, because an XDND source waits for the status before it sends its
    // next position.
    XEvent e = Message(XA_XdndStatus, gDndSource);
    e.xclient.data.l[0] = static_cast<long>(w);
    e.xclient.data.l[1] = accept ? 1 : 0;
    e.xclient.data.l[4] = static_cast<long>(gDndAction);
    if (OwnSource(gDndSource))
        HandleXdndStatus(&e.xclient);
    else
        Send(gDndSource, &e);
}

// A null event is allowed and then just forgets the target state.
void HandleXdndLeave(XClientMessageEvent* ev) {
    // A drag that leaves a menu takes its drop marker along.
    if (Menu* menu = ev ? MenuOfWindow(ev->window) : nullptr)
        menu->OnDragMotion(0, false, Point{0, 0});
    ForgetXdndTarget();
}

void HandleXdndDrop(XClientMessageEvent* ev) {
    const long* l = ev->data.l;
    const Window w = ev->window;
    // A drop that does not belong to the followed drag is refused without touching that drag's
    // state.
    if (!gDndSource || gDndSource != static_cast<Window>(l[0])) {
        const Window source = static_cast<Window>(l[0]);
        // Refused without a dialog: answer the window that sent it.
        XEvent e = Message(XA_XdndFinished, source);
        e.xclient.data.l[0] = static_cast<long>(w);
        if (OwnSource(source))
            HandleXdndFinished(&e.xclient);
        else if (source)
            Send(source, &e);
        return;
    }
    std::string dest;
    MenuItem* item = nullptr;
    // The destination comes first, so no data is requested from the source when the window takes
    // no drop.
    bool ok = ChooseDestination(w, &dest, &item);
    std::string text;
    if (ok) {
        // The text of an own drag is already in memory. It is cleared once taken so that a later
        // drop cannot deliver it again.
        if (OwnSource(gDndSource)) {
            text = gDndUriText;
            gDndUriText.clear();
        } else {
            unsigned long n = 0;
            // Without an accepted type nothing is requested, data stays null and the drop is
            // refused. The request carries the time from the drop message, as selection transfers
            // expect. The text ends at the first zero byte.
            char* data = gDndAcceptedType == None
                             ? nullptr
                             : ConvertSelectionAndWait(XA_XdndSelection, gDndAcceptedType, w,
                                                       static_cast<Time>(l[2]), &n, 8, 2);
            if (data) text.assign(data, std::strlen(data));
            delete[] data;
            ok = data != nullptr;
        }
    }
    if (ok && (text.empty() || text[0] == '\0')) ok = false;
    if (!ok) {
        // The source hears at once; it would give up while a dialog waits.
        Finish(w, false);
        // Must follow Finish, which still needs gDndSource to know whom to answer.
        ForgetXdndTarget();
        ShowErrorDialog(GetZorWMMessage(96, "Can't convert XDND data."));
        return;
    }
    const size_t start = text.find_first_not_of("\r\n ");
    text.erase(0, start == std::string::npos ? text.size() : start);
    const Window source = gDndSource;
    // The source hears the answer before the files are handled: a copy or a
    // question may take long.
    Finish(w, true);
    ForgetXdndTarget();
    // ForgetXdndTarget has cleared the source, but it is put back while DropUris runs and taken
    // away again afterwards.
    const Window saved = gDndSource;
    gDndSource = source;
    DropUris(text, gDndAction, w, dest.c_str(), item, true, false);
    gDndSource = saved;
}
