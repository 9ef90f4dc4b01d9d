// The client-message dispatcher: EWMH requests of clients and pagers,
// frame extents, the page and the active window, the tray opcodes and the
// start-up notification pieces. Every value comes from another client and
// is checked before it is used.
#include "wm/client_messages.h"

#include <X11/Xatom.h>

#include <cstring>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/function_numbers.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/ewmh_state.h"
#include "wm/focus_manager.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/move_resize.h"
#include "wm/startup_messages.h"
#include "wm/window_query.h"

// The resource-id range of this connection (last: it defines min and max).
#include <X11/Xlibint.h>
#undef min
#undef max

int gMoveResizeCursor = -1;

namespace {

struct Direction {
    int side;
    int cursor;
};
constexpr Direction kDirections[12] = {
    {5, 3}, {1, 2}, {9, 4},  {8, 1},  {10, 6}, {2, 2},
    {6, 5}, {4, 1}, {10, 8}, {10, 8}, {10, 8}, {10, 0},
};

Lumo* LumoOf(Window w) {
    XPointer data = nullptr;
    if (!w || !gLumoContext || XFindContext(gDisplay, w, gLumoContext, &data) != 0) return nullptr;
    return reinterpret_cast<Lumo*>(data);
}

// An activation request: the window takes the focus where the user sees it.
// One that is not shown is neither raised, restored nor brought to its page:
// it is marked as demanding attention, so that keys never go where nobody
// sees them.
void ActivateWindow(Lumo* l) {
    if (l->IsShownOnScreen()) {
        l->SetFocus(false);
        return;
    }
    if (l == gFocusLumo) return;
    HandleNetWmStateChange(l, 1, XA_NET_WM_STATE_DEMANDS_ATTENTION, None);
}

// The window was created on this connection.
bool IsOwnWindow(Window w) { return (w & ~gDisplay->resource_mask) == gDisplay->resource_base; }

void LogIgnored(Atom type) {
    char* name = nullptr;
    {
        XErrorTrap trap;
        name = XGetAtomName(gDisplay, type);
    }
    LogMessage("SendEvent(%s) from client ignored", name ? name : "unknown atom name");
    if (name) XFree(name);
}

void MoveResizeWindow(Lumo* l, const long* d) {
    if (l->state & WS_MAXIMIZED) {
        LogMessage("_NET_MOVERESIZE_WINDOW ingnored for maximized window");
        return;
    }
    const GravityOffset* gravity = l->GetGravityOffset(static_cast<int>(d[0] & 0xFF));
    XConfigureRequestEvent req{};
    req.type = ConfigureRequest;
    req.display = gDisplay;
    req.parent = gRoot;
    req.window = l->client;
    // The values are whole 32-bit numbers (sign-extended or not): they are
    // cut to X's ranges as they come in.
    if (d[0] & 0x100) {
        req.value_mask |= CWX;
        req.x = ClampXCoordinate(static_cast<int32_t>(d[1]));
    }
    if (d[0] & 0x200) {
        req.value_mask |= CWY;
        req.y = ClampXCoordinate(static_cast<int32_t>(d[2]));
    }
    if (d[0] & 0x400) {
        req.value_mask |= CWWidth;
        req.width = ClampXSize(static_cast<int32_t>(d[3]));
    }
    if (d[0] & 0x800) {
        req.value_mask |= CWHeight;
        req.height = ClampXSize(static_cast<int32_t>(d[4]));
    }
    l->HandleConfigureRequest(&req, gravity);
    if (l->previewWindow && l->previewShown) {
        XErrorTrap trap;
        XUnmapWindow(gDisplay, l->previewWindow);
        l->previewShown = false;
    }
}

bool PointerButtonHeld() {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(gDisplay, gRoot, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
}

void StartMoveResize(Lumo* l, const long* d) {
    // While a move or resize runs, only the client's cancel acts on it.
    if (MoveResizeLoopWindow() && d[2] != 11) return;
    if (l->state & WS_MAXIMIZED) {
        LogMessage("_NET_WM_MOVERESIZE ingnored for maximized window");
        return;
    }
    int side = 0, cursor = 0;
    const long dir = d[2];
    if (!MoveResizeDirection(dir, &side, &cursor)) return;
    // A pointer move or resize follows a held button and ends at its
    // release: started without one, nothing would end it.
    if (dir != 9 && dir != 10 && dir != 11 && !PointerButtonHeld()) {
        LogMessage("_NET_WM_MOVERESIZE without a pointer button held ignored");
        return;
    }
    const int x = ClampXCoordinate(static_cast<int32_t>(d[0]));
    const int y = ClampXCoordinate(static_cast<int32_t>(d[1]));
    if (dir != 11) l->state |= WS_DRAGGING;
    SetRootCursor(cursor);
    if ((dir >= 0 && dir <= 7) || dir == 9) {
        gMoveResizeCursor = cursor;
        l->ResizeWindow(Point{x, y}, side, dir != 9);
        gMoveResizeCursor = -1;
    } else if (dir == 8 || dir == 10) {
        gMoveResizeCursor = cursor;
        l->MoveWindow(Point{x, y}, dir != 10);
        gMoveResizeCursor = -1;
    } else {
        gMoveResizeCursor = -1;
    }
    if (cursor != 0) SetRootCursor(kArrowCursor);
}

// Pages run from 0 to columns x rows - 1; -1 is every page.
bool PageInGrid(long page, bool allowAll) {
    int columns =
        CurrentPageGrid() && CurrentPageGrid()->columns > 0 ? CurrentPageGrid()->columns : 1;
    int rows = CurrentPageGrid() && CurrentPageGrid()->rows > 0 ? CurrentPageGrid()->rows : 1;
    if (allowAll && page == -1) return true;
    return page >= 0 && page < static_cast<long>(columns) * rows;
}

void WriteFrameExtents(Window w, Lumo* l) {
    uint32_t top = 0, bottom = 0, left = 0, right = 0, title = 0, edge = 0;
    if (l) {
        l->GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    } else {
        // A window asking before it is managed: the extents of a frame with
        // every decoration.
        Lumo estimate;
        estimate.flags = WF_ALL_DECORATIONS;
        estimate.GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    }
    long v[4] = {static_cast<long>(left), static_cast<long>(right),
                 static_cast<long>(top + title + edge), static_cast<long>(bottom)};
    XErrorTrap trap;
    XChangeProperty(gDisplay, w, XA_NET_FRAME_EXTENTS, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(v), 4);
}

void HandleTray(XClientMessageEvent* ev) {
    if (gTrayMessageHook) gTrayMessageHook(ev);
}

bool IsWindowRequest(Atom t) {
    return t == XA_NET_WM_STATE || t == XA_NET_SHOWING_DESKTOP || t == XA_NET_WM_DESKTOP ||
           t == XA_NET_CLOSE_WINDOW || t == XA_NET_MOVERESIZE_WINDOW || t == XA_NET_WM_MOVERESIZE;
}

}  // namespace

bool MoveResizeDirection(long direction, int* side, int* cursor) {
    if (direction < 0 || direction > 11) return false;
    if (side) *side = kDirections[direction].side;
    if (cursor) *cursor = kDirections[direction].cursor;
    return true;
}

bool MayDockTrayWindow(Window w) {
    if (!w || w == gRoot || !gDisplay) return false;
    if (IsOwnWindow(w)) return false;
    // Neither a frame nor a window dar-od frames.
    return LumoOf(w) == nullptr;
}

void HandleWindowClientMessage(Lumo* l, Atom type, const long* d) {
    if (!l || !d) return;
    if (type == XA_NET_WM_STATE) {
        // The desktop itself has no window state: a request about the root
        // would put it into the stacking layers of the client windows.
        if (l != gRootLumo)
            HandleNetWmStateChange(l, d[0], static_cast<Atom>(d[1]), static_cast<Atom>(d[2]));
    } else if (type == XA_NET_SHOWING_DESKTOP && l == gRootLumo) {
        SetShowingDesktop(d[0] ? 1 : 0);
    } else if (type == XA_NET_WM_DESKTOP) {
        // 0xFFFFFFFF may arrive sign-extended or not.
        long page = static_cast<int32_t>(static_cast<uint32_t>(d[0]));
        if (l != gRootLumo && PageInGrid(page, true)) l->MoveToPage(page);
    } else if (type == XA_NET_CLOSE_WINDOW) {
        if (l != gRootLumo) RunWindowFunction(ZORWM_CLOSE, l);
    } else if (type == XA_NET_MOVERESIZE_WINDOW) {
        if (l != gRootLumo) MoveResizeWindow(l, d);
    } else if (type == XA_NET_WM_MOVERESIZE) {
        if (l != gRootLumo) StartMoveResize(l, d);
    } else {
        LogIgnored(type);
    }
}

void HandleClientMessage(Lumo* lumo, XClientMessageEvent* ev) {
    if (!ev || !gDisplay) return;
    const Atom type = ev->message_type;
    const long* d = ev->data.l;
    if (type == None) return;
    if (HandleDropMessage(ev)) return;
    if (IsWindowRequest(type)) {
        if (lumo) HandleWindowClientMessage(lumo, type, d);
        return;
    }
    if (type == XA_NET_REQUEST_FRAME_EXTENTS) {
        if (ev->window && ev->window != gRoot) WriteFrameExtents(ev->window, lumo);
    }
    if (type == XA_NET_CURRENT_DESKTOP) {
        long page = static_cast<int32_t>(static_cast<uint32_t>(d[0]));
        if (CurrentPageGrid() && PageInGrid(page, false)) {
            CurrentPageGrid()->GotoPage(static_cast<int>(page));
            SetCurrentDesktopProperty(static_cast<int>(page));
            gDesktop.FocusUnderPointer(false);
        }
        return;
    }
    if (type == XA_NET_ACTIVE_WINDOW) {
        if (lumo) ActivateWindow(lumo);
        return;
    }
    if (UseTaskbar &&
        (type == XA_NET_SYSTEM_TRAY_OPCODE || type == XA_NET_SYSTEM_TRAY_MESSAGE_DATA)) {
        HandleTray(ev);
        return;
    }
    if (type == XA_NET_STARTUP_INFO_BEGIN || type == XA_NET_STARTUP_INFO) {
        HandleStartupInfoMessage(ev);
        return;
    }
}
