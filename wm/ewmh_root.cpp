/*
 * Publishes the window manager's state as root window properties that pagers and clients read, and
 * handles the drag-and-drop marks and the tray selection. InitEwmh writes the first values, after
 * which single functions refresh their own property. Changes to the client list only set a flag
 * through UpdateClientList, and FlushClientList does the write. UpdateWorkArea derives gWorkArea
 * from the taskbar and the struts, lets windows and icons follow, and writes it through a cache of
 * known values. That cache stays right only if ForgetKnownCardinals is called when a property
 * changes.
 */
#include "wm/ewmh_root.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "config/app_attributes.h"
#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/panels.h"
#include "wm/property_reader.h"
#include "wm/struts.h"
#include "wm/window_observer.h"

// Set by SetXdndAware for the root; 0 while the desktop has no focus holder.
Window gDndProxyWindow = 0;

namespace {
// Xlib takes format 32 data as an array of long, even where long has 64 bits, so the values must
// not be passed as 32-bit integers.
void SetCardinals(Window w, Atom property, const long* values, int n) {
    XChangeProperty(gDisplay, w, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), n);
}

// What the window is known to hold, by window and property: set when
// SetCardinalsIfChanged read or wrote it, forgotten when the property
// changes (a PropertyNotify, which a write of dar-od's own brings too).
// The work area and the taskbar's strut are set again for every window
// managed: a read of each would be a round trip every time.
struct KnownCardinals {
    Window window;
    Atom property;
    std::vector<long> values;
};
std::vector<KnownCardinals> gKnownCardinals;

// The pointer is good only until gKnownCardinals next gains or loses an entry. Remember therefore
// takes a new one after its push_back.
KnownCardinals* FindKnown(Window w, Atom property) {
    for (KnownCardinals& k : gKnownCardinals)
        if (k.window == w && k.property == property) return &k;
    return nullptr;
}

void Remember(Window w, Atom property, const long* values, int n) {
    KnownCardinals* k = FindKnown(w, property);
    if (!k) {
        gKnownCardinals.push_back({w, property, {}});
        k = &gKnownCardinals.back();
    }
    k->values.assign(values, values + n);
}

}  // namespace

// Tries the cheapest way first: a cached match costs no request, a match on the server costs one
// read, and only a real difference is written. Skipping equal writes also spares other clients a
// PropertyNotify.
void SetCardinalsIfChanged(Window w, Atom property, const long* values, int n) {
    if (const KnownCardinals* k = FindKnown(w, property))
        if (k->values.size() == static_cast<size_t>(n) &&
            std::equal(k->values.begin(), k->values.end(), values))
            return;
    PropertyReply r;
    // Type, format and count have to match before the bytes are compared, so a missing or shorter
    // property counts as different and memcmp stays inside the reply.
    bool same = GetPropertyReply(w, property, 0, 16, XA_CARDINAL, false, &r) &&
                r.Is(XA_CARDINAL, 32, static_cast<unsigned long>(n)) &&
                std::memcmp(r.data, values, n * sizeof(long)) == 0;
    if (!same) {
        XErrorTrap trap;
        SetCardinals(w, property, values, n);
    }
    // The PropertyNotify of a write drops this entry again. The next call then reads the property,
    // finds it equal and remembers it for good, and calls after that return at the top until
    // something changes the property.
    Remember(w, property, values, n);
}

namespace {

// Without a grid, or with a count that is not positive, this gives 1 by 1, so the number of
// desktops published is at least 1.
void PagingGrid(int* columns, int* rows) {
    *columns = CurrentPageGrid() && CurrentPageGrid()->columns > 0 ? CurrentPageGrid()->columns : 1;
    *rows = CurrentPageGrid() && CurrentPageGrid()->rows > 0 ? CurrentPageGrid()->rows : 1;
}
}  // namespace

// Remember reuses the entry of a window and property, so there is at most one to erase and the
// loop can stop there. An unknown pair is ignored.
void ForgetKnownCardinals(Window w, Atom property) {
    for (size_t i = 0; i < gKnownCardinals.size(); ++i)
        if (gKnownCardinals[i].window == w && gKnownCardinals[i].property == property) {
            gKnownCardinals.erase(gKnownCardinals.begin() + static_cast<long>(i));
            return;
        }
}

void InternMotifHintsAtom() {
    // Interned with all other atoms by InternAtoms.
}

void InitEwmh() {
    InitDesktopProperties();
    SetCurrentDesktopProperty(0);
    // For the root this uses the desktop's focus holder as proxy, so Desktop::CreateDummyWindow
    // has to run before InitEwmh.
    SetXdndAware(gRoot);
    SetNetSupported();
}

void InitDesktopProperties() {
    if (!gDisplay) return;
    WriteDesktopGridProperties();
    long geometry[2] = {static_cast<long>(gScreenRect.width),
                        static_cast<long>(gScreenRect.height)};
    SetCardinals(gRoot, XA_NET_DESKTOP_GEOMETRY, geometry, 2);
    UpdateWorkArea(false);
    long viewport[2] = {0, 0};
    SetCardinals(gRoot, XA_NET_DESKTOP_VIEWPORT, viewport, 2);
    long current = CurrentPageGrid() ? CurrentPageGrid()->PageNumberAt(nullptr) : 0;
    SetCardinals(gRoot, XA_NET_CURRENT_DESKTOP, &current, 1);
    // SetShowingDesktop gives up when it can't read this property, so it needs a starting value.
    long showing = 0;
    SetCardinals(gRoot, XA_NET_SHOWING_DESKTOP, &showing, 1);
}

void WriteDesktopGridProperties() {
    if (!gDisplay) return;
    int columns = 1, rows = 1;
    PagingGrid(&columns, &rows);
    // Each page counts as one desktop: 3 columns and 2 rows give 6.
    long count = static_cast<long>(columns) * rows;
    SetCardinals(gRoot, XA_NET_NUMBER_OF_DESKTOPS, &count, 1);
    // EWMH names are UTF-8; pagers read a STRING property as no names.
    static const char kName[] = "dar-od desktop";
    // The size includes the closing NUL, which ends the one name in the list.
    XChangeProperty(gDisplay, gRoot, XA_NET_DESKTOP_NAMES, XA_UTF8_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kName), sizeof kName);
    // The fields are orientation, columns, rows and starting corner; the zeros mean rows filled
    // horizontally from the top left.
    long layout[4] = {0, columns, rows, 0};
    SetCardinals(gRoot, XA_NET_DESKTOP_LAYOUT, layout, 4);
}

void SetNetSupported() {
    if (!gDisplay) return;
    const Atom kSupported[] = {
        XA_NET_SUPPORTING_WM_CHECK,
        XA_NET_SUPPORTED,
        XA_NET_CLIENT_LIST,
        XA_NET_ACTIVE_WINDOW,
        XA_NET_WORKAREA,
        XA_NET_DESKTOP_NAMES,
        XA_NET_DESKTOP_VIEWPORT,
        XA_NET_NUMBER_OF_DESKTOPS,
        XA_NET_DESKTOP_GEOMETRY,
        XA_NET_DESKTOP_LAYOUT,
        XA_NET_CURRENT_DESKTOP,
        XA_NET_SHOWING_DESKTOP,
        XA_NET_CLOSE_WINDOW,
        XA_NET_MOVERESIZE_WINDOW,
        XA_NET_WM_MOVERESIZE,
        XA_NET_REQUEST_FRAME_EXTENTS,
        XA_NET_WM_USER_TIME,
        XA_NET_WM_USER_TIME_WINDOW,
        XA_NET_WM_PID,
        XA_ZOR_WM_PID,
        XA_NET_FRAME_EXTENTS,
        XA_NET_WM_DESKTOP,
        XA_NET_WM_STRUT,
        XA_NET_WM_STRUT_PARTIAL,
        XA_NET_WM_STATE,
        XA_NET_WM_STATE_STICKY,
        XA_NET_WM_STATE_MAXIMIZED_VERT,
        XA_NET_WM_STATE_MAXIMIZED_HORZ,
        XA_NET_WM_STATE_SKIP_TASKBAR,
        XA_NET_WM_STATE_SKIP_PAGER,
        XA_NET_WM_STATE_HIDDEN,
        XA_NET_WM_STATE_FULLSCREEN,
        XA_NET_WM_STATE_ABOVE,
        XA_NET_WM_STATE_BELOW,
        XA_NET_WM_STATE_DEMANDS_ATTENTION,
        XA_NET_WM_WINDOW_TYPE,
        XA_NET_WM_WINDOW_TYPE_DESKTOP,
        XA_NET_WM_WINDOW_TYPE_DOCK,
        XA_NET_WM_WINDOW_TYPE_TOOLBAR,
        XA_NET_WM_WINDOW_TYPE_MENU,
        XA_NET_WM_WINDOW_TYPE_SPLASH,
        XA_NET_WM_WINDOW_TYPE_NORMAL,
        XA_NET_WM_NAME,
        XA_NET_WM_ICON_NAME,
        XA_NET_WM_ALLOWED_ACTIONS,
        XA_NET_WM_ACTION_MOVE,
        XA_NET_WM_ACTION_RESIZE,
        XA_NET_WM_ACTION_MINIMIZE,
        XA_NET_WM_ACTION_STICK,
        XA_NET_WM_ACTION_MAXIMIZE_HORZ,
        XA_NET_WM_ACTION_MAXIMIZE_VERT,
        XA_NET_WM_ACTION_CLOSE,
        XA_KDE_NET_WM_SYSTEM_TRAY_WINDOW_FOR,
        XA_ZOR_QT5_TRAY_ICON,
    };
    std::vector<long> list;
    // Atoms that are None are left out, so the list holds only real atoms.
    for (Atom a : kSupported)
        if (a != None) list.push_back(static_cast<long>(a));
    // The "*" entry holds the attributes meant for windows in general. The placement atom is
    // announced only if that entry has windows start maximized.
    AppAttributes* all = gAppAttrHash ? gAppAttrHash->Find("*") : nullptr;
    if (all && (all->mask & WF_INIT_MAXIMIZE) && XA_ZOR_NET_WM_PLACEMENT_MAXIMIZED != None)
        list.push_back(static_cast<long>(XA_ZOR_NET_WM_PLACEMENT_MAXIMIZED));
    if (XA_NET_WM_BYPASS_COMPOSITOR != None)
        list.push_back(static_cast<long>(XA_NET_WM_BYPASS_COMPOSITOR));
    XChangeProperty(gDisplay, gRoot, XA_NET_SUPPORTED, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
}

// The root and w both name w. A client follows the root's property to w and checks that w names
// itself, which tells a running window manager from a value left by one that has ended. So w has
// to live as long as the window manager does.
void SetSupportingWmCheck(Window w) {
    if (!gDisplay || !w) return;
    long v = static_cast<long>(w);
    static const unsigned char kName[] = "dar-od";  // with its NUL: 7 bytes
    for (Window target : {gRoot, w}) {
        XChangeProperty(gDisplay, target, XA_NET_SUPPORTING_WM_CHECK, XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&v), 1);
    }
    for (Window target : {gRoot, w}) {
        XChangeProperty(gDisplay, target, XA_NET_WM_NAME, XA_UTF8_STRING, 8, PropModeReplace, kName,
                        sizeof kName);
        XChangeProperty(gDisplay, target, XA_WM_NAME, XA_STRING, 8, PropModeReplace, kName,
                        sizeof kName);
    }
}

void SetXdndAware(Window w) {
    if (!gDisplay || !w) return;
    long version = 4;
    if (w == gRoot) {
        // Drops on the root are handled by the focus holder. XDND has the proxy name itself in its
        // own XdndProxy, which lets a source detect a stale proxy. XdndAware then goes on the
        // proxy, and on the root itself only when there is no focus holder.
        gDndProxyWindow = gDesktop.focusHolder;
        if (gDndProxyWindow) {
            long proxy = static_cast<long>(gDndProxyWindow);
            for (Window target : {gRoot, gDndProxyWindow})
                XChangeProperty(gDisplay, target, XA_XdndProxy, XA_WINDOW, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&proxy), 1);
            XChangeProperty(gDisplay, gDndProxyWindow, XA_XdndAware, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&version), 1);
        } else {
            XChangeProperty(gDisplay, gRoot, XA_XdndAware, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&version), 1);
        }
    } else {
        XChangeProperty(gDisplay, w, XA_XdndAware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&version), 1);
    }
    // Reported when the error comes: a round trip for each window marked
    // would make every task button and menu item wait for the server.
    XErrorTrap trap;
    trap.ReportLater(
        [](unsigned char) { LogMessage("Can't set property XA_ZOR_DND_SELECTION for window"); });
    unsigned char zero = 0;
    XChangeProperty(gDisplay, w, XA_ZOR_DND_SELECTION, XA_TEXT_URI_LIST, 8, PropModeReplace, &zero,
                    1);
}

namespace {
// Set when the window list changed since _NET_CLIENT_LIST was last written.
bool gClientListDirty = false;
}  // namespace

// A burst of maps or releases changes the list once per window: it is
// written once, when the events at hand have been handled.
void UpdateClientList() {
    if (!gDisplay) return;
    gClientListDirty = true;
}

// Costs nothing when the list has not changed. Ten windows mapped in one burst give ten
// UpdateClientList calls but one write here.
void FlushClientList() {
    if (gClientListDirty) WriteClientList();
}

void WriteClientList() {
    if (!gDisplay) return;
    // Cleared here and not in FlushClientList, so a direct call, as at the end of start-up, also
    // settles a pending update.
    gClientListDirty = false;
    std::vector<long> clients;
    // The order is that of management, oldest first, which is what _NET_CLIENT_LIST asks for. With
    // no windows the property is written with zero elements, not deleted.
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
        clients.push_back(static_cast<long>(n->item->client));
    XChangeProperty(gDisplay, gRoot, XA_NET_CLIENT_LIST, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(clients.data()),
                    static_cast<int>(clients.size()));
}

// A negative page is ignored, as the property is an unsigned number.
void SetCurrentDesktopProperty(int page) {
    if (!gDisplay || page < 0) return;
    long v = page;
    SetCardinals(gRoot, XA_NET_CURRENT_DESKTOP, &v, 1);
}

bool GetCardinalProperty(Window w, Atom property, long* value) {
    // Room for two values lets a property with more than one item be told from a single number;
    // both that and a missing property give false. On failure *value is left as it was.
    long v[2] = {};
    if (ReadCardinals(w, property, XA_CARDINAL, v, 2) != 1) return false;
    if (value) *value = v[0];
    return true;
}

// The root property itself serves as the stored state, so repeating a request does not minimize or
// restore the windows twice. The windows are handled first, then the new value is published.
void SetShowingDesktop(long value) {
    long current = 0;
    if (!GetCardinalProperty(gRoot, XA_NET_SHOWING_DESKTOP, &current)) return;
    if (current == value) return;
    RunFunction(value ? ZORWM_MINIMIZE_ALL : ZORWM_RESTORE_ALL);
    SetCardinals(gRoot, XA_NET_SHOWING_DESKTOP, &value, 1);
}

// Starts from the candidate and applies the struts one after another, each to the result of those
// before. It reads only its arguments and changes no global state. Strut rectangles without width
// or height are skipped.
Rect ComputeWorkArea(const Rect& candidate, List<Lumo>& windows, int width, int height) {
    Rect a = candidate;
    for (ListNode<Lumo>* n = windows.head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        if (!l->HasStrut()) continue;
        for (const Rect& s : l->strutRects)
            if (s.width && s.height) ApplyStrutToArea(&a, s, width, height);
    }
    return a;
}

void UpdateWorkArea(bool force) {
    // Calls made while the taskbar is being laid out are dropped, so a change made then shows only
    // with a later call.
    if (gTaskbarLayoutInProgress || !gDisplay) return;
    Rect a;
    TaskbarPanel* bar = UseTaskbar ? CurrentTaskbar() : nullptr;
    // The starting area is what the taskbar reports; without a bar or an answer from it, the root
    // record's frame, and before that record exists, the whole screen.
    if (!bar || !bar->ReservedArea(&a)) a = gRootLumo ? gRootLumo->frameRect : gScreenRect;
    a = ComputeWorkArea(a, gDesktop.windows, DesktopWidth(), DesktopHeight());
    if (force || a != gWorkArea) {
        // Stored before the calls below, because KeepWindowsOnScreen tests the frames against
        // gWorkArea.
        gWorkArea = a;
        gDesktop.KeepWindowsOnScreen(true);
        NotifyDesktopChanged(DesktopChange::WorkArea);
        if (TaskbarPanel* t = CurrentTaskbar(); t && !t->hidden && CurrentPageGrid())
            CurrentPageGrid()->RaiseBelts();
        gDesktop.RepositionIcons();
    }
    long v[4] = {a.x, a.y, static_cast<long>(a.width), static_cast<long>(a.height)};
    // Also reached when the area is unchanged. The cache makes that cheap, and if another client
    // overwrote the property, its PropertyNotify has dropped the cached value and the right one is
    // written again.
    SetCardinalsIfChanged(gRoot, XA_NET_WORKAREA, v, 4);
}

// Returns true only when tray owns the selection at the end. Calling it again for the same tray is
// allowed and repeats the announcement.
bool AcquireTraySelection(Window tray) {
    if (!gDisplay || !tray) return false;
    if (gSessionType == 5 || gSessionType == 6) return false;
    if (gTraySelectionAtom == None) return false;
    // A tray another program runs already keeps its icons.
    const Window current = XGetSelectionOwner(gDisplay, gTraySelectionAtom);
    if (current != None && current != tray) return false;
    XSetSelectionOwner(gDisplay, gTraySelectionAtom, tray, CurrentTime);
    // XSetSelectionOwner does not report a refusal, so the owner is asked for again. Another
    // program may also have taken the selection in between.
    if (XGetSelectionOwner(gDisplay, gTraySelectionAtom) != tray) return false;
    long visual = static_cast<long>(XVisualIDFromVisual(DefaultVisual(gDisplay, gScreen)));
    // Set before the announcement, so that icons which answer it at once find the visual to use.
    XChangeProperty(gDisplay, tray, XA_NET_SYSTEM_TRAY_VISUAL, XA_VISUALID, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&visual), 1);
    // The MANAGER message of ICCCM: time, selection and owner window. It goes to clients that
    // selected StructureNotifyMask on the root, which is how icons started before the tray learn
    // of it.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = gRoot;
    e.xclient.message_type = XA_MANAGER;
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = static_cast<long>(gTraySelectionAtom);
    e.xclient.data.l[2] = static_cast<long>(tray);
    XSendEvent(gDisplay, gRoot, False, StructureNotifyMask, &e);
    return true;
}

void ReleaseTraySelection(Window tray) {
    if (!gDisplay || !tray || gTraySelectionAtom == None) return;
    // Only the present owner gives the selection up; otherwise this would take it from a tray that
    // another program has started since.
    if (XGetSelectionOwner(gDisplay, gTraySelectionAtom) == tray)
        XSetSelectionOwner(gDisplay, gTraySelectionAtom, None, CurrentTime);
}
