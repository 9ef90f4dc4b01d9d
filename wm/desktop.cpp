/*
 * Takes over the windows found at start-up, chooses where new frames go, picks the window to focus
 * and answers questions about the window list. ManageExistingWindows walks the root's children,
 * passes each record it builds to AdoptWindow, then writes the client list and sets the focus.
 * Most of the code walks Desktop::windows, which AdoptWindow fills, while FocusUnderPointer falls
 * back on the order of gFocusMgr.mapped. Positions are root coordinates, so the visible page's
 * origin is added or subtracted wherever a page matters. CreateDummyWindow has to run before
 * FocusDummyWindow can do anything.
 */
#include "wm/desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "config/app_attributes.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/globals.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/focus_manager.h"
#include "wm/frame_metrics.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/manage.h"
#include "wm/panels.h"
#include "wm/placement.h"
#include "wm/window_observer.h"
#include "wm/window_query.h"
#include "wm/window_title.h"

Desktop gDesktop;

// The 1x1 window at (-1, -1) lies just outside the screen but is still mapped, because X accepts
// only a viewable window as focus. Override-redirect lets it map without a request to the window
// manager. Once focusHolder is set, further calls do nothing.
void Desktop::CreateDummyWindow() {
    if (!gDisplay || focusHolder) return;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = KeyPressMask | KeyReleaseMask;
    focusHolder = XCreateWindow(gDisplay, gRoot, -1, -1, 1, 1, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(gDisplay, focusHolder);
}

void Desktop::FocusDummyWindow() {
    if (focusHolder) SetFocusWindow(focusHolder, RevertToParent, CurrentTime, true);
}

// Linear search by client window; null when no record has it. With reapply the record's frameRect
// is recomputed first, against the work area's corner shifted by the visible page's origin, so the
// caller gets a changed record.
Lumo* Desktop::FindWindow(Window client, bool reapply) {
    for (ListNode<Lumo>* n = windows.head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        if (l->client != client) continue;
        if (reapply) {
            Point origin{gWorkArea.x, gWorkArea.y};
            if (CurrentPageGrid()) {
                origin.x += CurrentPageGrid()->origin.x;
                origin.y += CurrentPageGrid()->origin.y;
            }
            l->CalcFrameRect(&l->frameRect, origin);
        }
        return l;
    }
    return nullptr;
}

void Desktop::PlaceWindow(Point* result, const Point& frameSize, const Point& pageOffset,
                          bool centre) {
    if (!result) return;
    const int32_t wax = gWorkArea.x, way = gWorkArea.y;
    const int32_t waw = static_cast<int32_t>(gWorkArea.width);
    const int32_t wah = static_cast<int32_t>(gWorkArea.height);
    const int32_t bx = pageOffset.x, by = pageOffset.y;
    const int32_t w = frameSize.x, h = frameSize.y;
    *result = Point{0, 0};

    if (centre) {
        // With a desktop 1920 wide, a frame 800 wide and no offsets, x is 960 - 400 = 560.
        result->x = ZorDesktopWidth / 2 + wax + bx - w / 2;
        result->y = ZorDesktopHeight / 2 + way + by - h / 2;
        return;
    }
    if (SmartPlacement) {
        const Rect& root = gRootLumo ? gRootLumo->frameRect : gScreenRect;
        bool oversized = false;
        // A frame that nearly fills the root skips the search and restarts the cascade on that
        // axis. On a root 1920 wide this holds from a width of 1915.
        if (w >= static_cast<int32_t>(root.width) - 5) {
            cascadeX = 0;
            oversized = true;
        }
        if (h >= static_cast<int32_t>(root.height) - 5) {
            cascadeY = 0;
            oversized = true;
        }
        if (!oversized) {
            // Look for a free spot, row by row from the top-left corner.
            const int32_t right = wax + bx + waw;
            const int32_t bottom = way + by + wah;
            int32_t y = way + by;
            // The comparison is strict, so a frame that would end exactly on the bottom edge is
            // not tried: with the edge at 1000 and h at 400, y stops at 599. The same holds for x
            // and the right edge.
            while (y + h < bottom) {
                int32_t x = wax + bx;
                int32_t rowEnd = bottom;
                while (x + w < right) {
                    Lumo* conflict = nullptr;
                    for (ListNode<Lumo>* n = windows.head; n && n->item; n = n->next) {
                        Lumo* l = n->item;
                        if ((l->state & WS_MINIMIZED) || !l->mapped) continue;
                        const Rect& f = l->frameRect;
                        int32_t fr = f.x + static_cast<int32_t>(f.width);
                        int32_t fb = f.y + static_cast<int32_t>(f.height);
                        // Frames that only touch do not conflict: a window ending at x = 500
                        // leaves a spot starting at 500 free.
                        if (f.x < x + w && fr > x && f.y < y + h && fb > y) {
                            conflict = l;
                            break;
                        }
                    }
                    if (!conflict) {
                        *result = Point{x, y};
                        return;
                    }
                    const Rect& f = conflict->frameRect;
                    // Continue right of the obstacle, and remember the nearest bottom edge met in
                    // this row as the next row's start. With w = 400 and right = 1200, frames
                    // spanning x 0-500, y 0-300 and x 500-900, y 0-200 move x to 500, then 900,
                    // and the next row starts at y = 200. The overlap test demands fr > x and fb >
                    // y, so both steps go forward and the search ends.
                    x = f.x + static_cast<int32_t>(f.width);
                    int32_t fb = f.y + static_cast<int32_t>(f.height);
                    if (fb < rowEnd) rowEnd = fb;
                }
                y = rowEnd;
            }
            // No free spot: step the cursor past a window standing on it.
            for (ListNode<Lumo>* n = windows.head; n && n->item; n = n->next) {
                // The cursor is relative to the page's work area, so the frame's position is made
                // relative too. With a title bar of 20 and a top border of 4, a window at (0, 0)
                // moves the cursor to (24, 24). The moved cursor stays for later placements.
                const Rect& f = n->item->frameRect;
                if (f.x - wax - bx == cascadeX && f.y - way - by == cascadeY) {
                    cascadeX += gTitleBarHeight + gFrameTopHeight;
                    cascadeY += gTitleBarHeight + gFrameTopHeight;
                    break;
                }
            }
        }
    }
    // Cascade step. The border sizes are added to the frame size although it
    // holds them already, and the limits are the absolute work-area edges
    // compared with offsets from its origin; placements rely on both.
    if (cascadeX + w + gFrameLeftWidth + gFrameRightWidth > wax + waw) cascadeX = 0;
    if (cascadeY + h + gTitleBarHeight + gFrameTopHeight + gFrameBottomHeight > way + wah)
        cascadeY = 0;
    result->x = wax + bx + cascadeX;
    result->y = way + by + cascadeY;
}

// First tries the managed window under the pointer, if asked to, and then the focus manager's
// mapped list. Either way only a frame that overlaps the visible page, a sticky window or the
// root's own record can get the focus.
void Desktop::FocusUnderPointer(bool usePointer) {
    Rect page{0, 0, gScreenRect.width, gScreenRect.height};
    if (CurrentPageGrid()) {
        page.x = CurrentPageGrid()->origin.x;
        page.y = CurrentPageGrid()->origin.y;
    }
    if (usePointer && gDisplay) {
        Window child = GetWindowUnderPointer();
        XPointer data = nullptr;
        // XFindContext returns 0 on success. A window without a record, such as an unmanaged one,
        // falls through to the list below.
        if (child && gLumoContext && XFindContext(gDisplay, child, gLumoContext, &data) == 0 &&
            data) {
            Lumo* l = reinterpret_cast<Lumo*>(data);
            if (l != gRootLumo && RectsOverlap(l->frameRect, page)) {
                l->SetFocus(true);
                if (AutoRaise) l->RaiseWindow(false);
                l->GoToOwnPage();
                return;
            }
        }
    }
    Lumo* sticky = nullptr;
    Lumo* target = nullptr;
    // The first non-sticky frame on the page ends the search, but a sticky window met earlier in
    // the list is taken instead. The order sticky, normal gives the sticky one; normal, sticky
    // gives the normal one. With no normal frame on the page the first sticky window is used, then
    // the root's record.
    for (ListNode<Lumo>* n = gFocusMgr.mapped.head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        if (l->HasFlag(WF_STICKY)) {
            if (!sticky) sticky = l;
            continue;
        }
        if (RectsOverlap(l->frameRect, page)) {
            target = sticky ? sticky : l;
            break;
        }
    }
    if (!target) target = sticky ? sticky : gRootLumo;
    if (!target) return;
    target->SetFocus(true);
    if (AutoRaise) target->RaiseWindow(false);
}

namespace {
// The part of the first word of WM_COMMAND after its last '/', or null.
char* ProgramNameOf(Window w) {
    // "/usr/bin/xterm" gives "xterm". The name is copied because argv is freed here; the caller
    // releases the copy with free. The trap covers a window that is destroyed before the request
    // reaches the server.
    char** argv = nullptr;
    int argc = 0;
    char* name = nullptr;
    XErrorTrap trap;
    if (XGetCommand(gDisplay, w, &argv, &argc) && argv && argc > 0 && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        name = strdup(slash ? slash + 1 : argv[0]);
    }
    if (argv) XFreeStringList(argv);
    return name;
}

// The keys are tried in the order title, resource name, class, program, and the first entry found
// wins. Null and empty keys are skipped, so a window without a class hint can still match by title
// or program.
AppAttributes* FindAttributes(const char* title, const XClassHint& hint, const char* program) {
    if (!gAppAttrHash) return nullptr;
    for (const char* key : {title, static_cast<const char*>(hint.res_name),
                            static_cast<const char*>(hint.res_class), program}) {
        if (!key || !*key) continue;
        if (AppAttributes* a = gAppAttrHash->Find(key)) return a;
    }
    return nullptr;
}
}  // namespace

namespace {
// Asks the client to close through WM_DELETE_WINDOW.
void SendDeleteWindow(Window w) {
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected. The trap covers a client that has already gone.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XA_WM_PROTOCOLS;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XA_WM_DELETE_WINDOW);
    e.xclient.data.l[1] = CurrentTime;
    XErrorTrap trap;
    XSendEvent(gDisplay, w, False, NoEventMask, &e);
}
}  // namespace

// Takes over the record: it either joins the window list or is deleted here, so the caller must
// not use it after the call.
void Desktop::AdoptWindow(Lumo* l, int wmState) {
    if (l->HasFlag(WF_CLOSE_SOON)) {
        if (gDisplay) {
            XErrorTrap trap;
            // The client goes back to the root, at the bottom right corner of the work area,
            // before its record is deleted.
            XReparentWindow(gDisplay, l->client, gRoot,
                            gWorkArea.x + static_cast<int>(gWorkArea.width),
                            gWorkArea.y + static_cast<int>(gWorkArea.height));
        }
        if (gDisplay) SendDeleteWindow(l->client);
        windows.Remove(l);
        // Observers are told while the record still exists; the pointer they get is invalid after
        // the delete below.
        NotifyWindowChanged(l, WindowChange::Dropped);
        delete l;
        return;
    }
    windows.InsertTail(l);
    if (ThumbSize != 0) l->ShowWindow(false);
    // A client whose hints say it takes no keyboard input is marked, unless it has the
    // focus-on-click flag. Missing hints or an unset InputHint leave the flag alone.
    if (ThumbSize == 0 && !l->HasFlag(WF_FOCUS_ON_CLICK) && l->wmHints &&
        (l->wmHints->flags & InputHint) && !l->wmHints->input)
        l->SetFlags(WF_NO_FOCUS);
    const bool iconicHint =
        l->wmHints && (l->wmHints->flags & StateHint) && l->wmHints->initial_state == IconicState;
    // Minimizing wins over maximizing: a window with both initial flags starts minimized. Any one
    // of the saved state, the client's hint or the attribute flag is enough.
    if (wmState == IconicState || iconicHint || l->HasFlag(WF_INIT_MINIMIZE))
        l->MinimizeWindow(false, false, true);
    else if (l->HasFlag(WF_INIT_MAXIMIZE))
        l->MaximizeWindow(false, false, false);
    else
        l->ShowWindow(false);
    NotifyWindowChanged(l, WindowChange::Listed);
    if (l->state & WS_MINIMIZED) {
        // Removing before inserting moves the window to the tail instead of listing it twice.
        gFocusMgr.unmapped.Remove(l);
        gFocusMgr.unmapped.InsertTail(l);
    } else if (ClickToFocus) {
        l->SetFocus(true);
    }
}

void Desktop::ManageExistingWindows() {
    if (!gDisplay) return;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // The children come in stacking order, bottom first, as a snapshot. A window may vanish while
    // the loop runs, hence the error traps around the requests.
    if (!XQueryTree(gDisplay, gRoot, &root, &parent, &children, &n)) return;
    List<Window> raise, lower;
    for (unsigned i = 0; i < n; ++i) {
        Window w = children[i];
        if (!w || w == focusHolder) continue;
        XClassHint hint{nullptr, nullptr};
        {
            XErrorTrap trap;
            XGetClassHint(gDisplay, w, &hint);
        }
        char* title = GetWindowTitle(w, false, nullptr);
        int state = NormalState;
        if (!IsManageableWindow(w, &state)) {
            char* program = ProgramNameOf(w);
            // Windows that are not managed get no record, only a place in the stacking if their
            // attributes ask for one. The lists hold pointers into children, so that array has to
            // outlive both loops below.
            if (AppAttributes* a = FindAttributes(title, hint, program)) {
                if (a->mask & WF_ONTOP)
                    raise.InsertTail(&children[i]);
                else if (a->mask & WF_ONBOTTOM)
                    lower.InsertTail(&children[i]);
            }
            std::free(program);
        } else {
            int pid = 0;
            GetWindowPid(w, &pid);
            CheckBusyPid(pid);
            // An indicator that waits for the window docks it in the tray.
            const bool docked = gAdoptIndicatorHook && gAdoptIndicatorHook(w, title, &hint, pid);
            if (!docked) {
                if (Lumo* l = NewManagedLumo(w, true, pid)) AdoptWindow(l, state);
            }
        }
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        std::free(title);
    }
    for (ListNode<Window>* r = raise.head; r; r = r->next) {
        // Raising from the bottom up keeps the order these windows had among themselves.
        XErrorTrap trap;
        XRaiseWindow(gDisplay, *r->item);
    }
    for (ListNode<Window>* r = lower.head; r; r = r->next) {
        XErrorTrap trap;
        XLowerWindow(gDisplay, *r->item);
    }
    raise.Clear(false, false);
    lower.Clear(false, false);
    if (children) XFree(children);
    // One write covers all the windows adopted above.
    WriteClientList();
    FocusUnderPointer(true);
}

// Tests each frame in coordinates of one page, the visible one or the one its reference point lies
// on. With a page origin of 1920, a frame at x = 2000 is tested at 80. Frames that miss the work
// area there are left alone, as are windows with a strut, which shape the work area themselves.
void Desktop::KeepWindowsOnScreen(bool currentPage) {
    for (ListNode<Lumo>* n = windows.head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        if (l->HasStrut()) continue;
        Rect r = l->frameRect;
        Point origin{};
        if (currentPage) {
            if (CurrentPageGrid()) origin = CurrentPageGrid()->origin;
        } else {
            SnapToPage(&origin, ReferencePoint(r), static_cast<int>(gScreenRect.width),
                       static_cast<int>(gScreenRect.height));
        }
        r.x -= origin.x;
        r.y -= origin.y;
        if (RectsOverlap(r, gWorkArea)) l->KeepOnScreen(currentPage);
    }
}

// Announces each frame at its present place as if it had moved; the frames themselves do not
// change.
void Desktop::UpdateMiniatures() {
    if (!UsePager || !CurrentPager()) return;
    for (ListNode<Lumo>* n = windows.head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        if (!l->miniature) continue;
        NotifyWindowMoved(l, l->frameRect, true);
    }
}

void Desktop::RedrawFrameButtons() {
    // The frame buttons draw themselves once they exist; the taskbar is laid
    // out again in any case.
    NotifyDesktopChanged(DesktopChange::Looks);
}

void Desktop::RedrawFrames(bool flag) {
    for (ListNode<Lumo>* n = windows.head; n && n->item; n = n->next)
        if (n->item->mapped) n->item->DrawTitle(true, flag);
}

// Appends the matches to out without clearing it first. A null out just asks whether there is one.
// The records still belong to the window list.
bool Desktop::FindVkbdWindows(List<Lumo>* out) {
    bool found = false;
    for (ListNode<Lumo>* n = windows.head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        if (l->name && std::strcmp(l->name, "der-urav") == 0) {
            found = true;
            if (out) out->InsertTail(l);
        }
    }
    return found;
}

int Desktop::CountWindowsOnPage() {
    Rect page{};
    bool pager = UsePager && CurrentPager();
    if (pager) {
        page = Rect{0, 0, gScreenRect.width, gScreenRect.height};
        if (CurrentPageGrid()) {
            page.x = CurrentPageGrid()->origin.x;
            page.y = CurrentPageGrid()->origin.y;
        }
    }
    int count = 0;
    for (ListNode<Lumo>* n = windows.head; n && n->item; n = n->next) {
        Lumo* l = n->item;
        // Minimized windows are unmapped but still count; windows that are unmapped for another
        // reason do not.
        if (!l->mapped && !(l->state & WS_MINIMIZED)) continue;
        if (l->HasFlag(WF_NO_TBUTTON)) continue;
        if (TransientNotMinimizable && l->HasFlag(WF_TRANSIENT)) continue;
        // The page test needs the pager, since page stays empty without it.
        if (TaskbarButtonInScr && pager && !l->IsInRect(page)) continue;
        ++count;
    }
    return count;
}

// Xlib ignores the returned value. What matters is that the handler returns, as the default one
// ends the process.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

void ReapChildren(int) {
    // waitpid changes errno, and the signal may arrive between a failed call and the check of its
    // errno in the interrupted code.
    int saved = errno;
    // Several children that end close together may raise a single SIGCHLD, so one call per signal
    // would leave zombies. WNOHANG ends the loop with 0 while others still run, and -1 ends it
    // when no child is left.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    // Where signal() has System V behaviour, delivery resets the handler to the default, so it is
    // installed again each time.
    signal(SIGCHLD, ReapChildren);
    errno = saved;
}
