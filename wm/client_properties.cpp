// ICCCM and Motif properties of client windows.
#include "wm/client_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "services/keyboard_layout.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/ewmh_state.h"
#include "wm/icccm_readers.h"
#include "wm/lumo.h"
#include "wm/panels.h"
#include "wm/property_reader.h"
#include "wm/window_attributes.h"
#include "wm/window_observer.h"
#include "wm/window_query.h"

// The gravity flags of an attribute geometry (-2 far side, 0 given, -1
// absent) are the codes of a gravity pair.
static_assert(offsetof(GeometrySpec, yGravity) == offsetof(GeometrySpec, xGravity) + 4);
// GetGravityOffset returns the address of a geometry's two gravity fields as a GravityOffset, so
// they must lie side by side and fill the same eight bytes as a table entry.
static_assert(sizeof(GravityOffset) == 8);

namespace {
constexpr int kMaxSize = kMaxXSize;

int ClampSize(int v) { return ClampXSize(v, 0); }

// After the client changed its Motif hints, the window's attribute record
// takes its decorations away again (and sets its behaviour bits) by the same
// merge as when the window was managed. Only the flag word changes: the
// bits whose settings live elsewhere (the icons, the geometry, opacity and
// shadow taken from the record, the on-top list) keep their state.
void ReapplyAttributeMask(Lumo* l) {
    constexpr uint64_t kKept =
        WF_ONTOP | WF_ONBOTTOM | WF_SMALL_IMG | WF_LARGE_IMG | WF_GEOMETRY | WF_OPACITY | WF_SHADOW;
    const uint64_t before = l->flags;
    MatchAttributeRecord(l);
    l->flags = ((l->flags & ~kKept) | (before & kKept)) & 0xFFFFFFFFu;
}
}  // namespace

// Each default below tests f, the flags as the client set them. Only PWinGravity is added to
// h->flags; the other defaults are filled in without their flag, so a reader relies on the values,
// not on the flag bits.
void NormalizeSizeHints(XSizeHints* h, const Rect& workArea) {
    if (!h) return;
    const long f = h->flags;
    // Sizes are cut to what X can hold; a negative size is none.
    h->min_width = ClampSize(h->min_width);
    h->min_height = ClampSize(h->min_height);
    h->max_width = ClampSize(h->max_width);
    h->max_height = ClampSize(h->max_height);
    h->base_width = ClampSize(h->base_width);
    h->base_height = ClampSize(h->base_height);
    if ((f & PMinSize) && (f & PMaxSize)) {
        // Each axis is swapped by itself, and before the base size is derived: minimum 500 and
        // maximum 300 give minimum 300, maximum 500 and, without PBaseSize but with PMinSize, base
        // 300.
        if (h->max_width < h->min_width) std::swap(h->max_width, h->min_width);
        if (h->max_height < h->min_height) std::swap(h->max_height, h->min_height);
    }
    if (!(f & PResizeInc) || h->width_inc <= 0) h->width_inc = 1;
    if (!(f & PResizeInc) || h->height_inc <= 0) h->height_inc = 1;
    h->width_inc = ClampSize(h->width_inc);
    h->height_inc = ClampSize(h->height_inc);
    if (!(f & PBaseSize)) {
        if (f & PMinSize) {
            h->base_width = h->min_width;
            h->base_height = h->min_height;
        } else {
            h->base_width = h->base_height = 0;
        }
    }
    if (f & PMinSize) {
        if (h->min_width > static_cast<int>(workArea.width))
            h->min_width = static_cast<int>(workArea.width);
        if (h->min_height > static_cast<int>(workArea.height))
            h->min_height = static_cast<int>(workArea.height);
    } else {
        h->min_width = h->min_height = 0;
    }
    if (!(f & PMaxSize)) h->max_width = h->max_height = kMaxSize;
    if (!(f & PWinGravity)) {
        h->win_gravity = NorthWestGravity;
        h->flags |= PWinGravity;
    }
}

// Functions are decoded first; when decorations are given too, that result is thrown away and the
// functions matter only as conditions on some bits. With flags 3, functions 0x28 and decorations
// 0x28 the result is WF_TITLE, WF_BUTTON1 and WF_BUTTON3, plus WF_BORDER unless
// transientNotMinimizable is set.
uint32_t MotifDecorationBits(const long* hints, int count, bool transientNotMinimizable,
                             bool* clearLowByte) {
    long m[5] = {};
    // Items missing from a short property stay 0 and items past the fifth are ignored.
    for (int i = 0; i < count && i < 5; ++i) m[i] = hints[i];
    const bool haveFunctions = count > 0 && (m[0] & 0x1);
    const bool haveDecorations = count > 0 && (m[0] & 0x2);
    if (clearLowByte) *clearLowByte = false;
    // With neither flag the full set is returned and clearLowByte stays false, so ReadMotifHints
    // adds it to the bits already there.
    if (!haveFunctions && !haveDecorations) return WF_ALL_DECORATIONS;
    const long fn = m[1], deco = m[2];
    uint32_t d = 0;
    if (haveFunctions) {
        if (clearLowByte) *clearLowByte = true;
        if (fn) {
            d = (fn & 0x1) ? WF_ALL_DECORATIONS : 0;
            if (fn & 0x2) d |= WF_BORDER | WF_BORDER_EDGE;
            if (fn & 0x4) d |= WF_TITLE;
            if (fn & 0x8) d |= WF_BUTTON1;
            if (fn & 0x10) d |= WF_BUTTON2;
            if (fn & 0x20) d |= WF_BUTTON3;
        }
    }
    if (haveDecorations) {
        if (clearLowByte) *clearLowByte = true;
        // From here d is rebuilt. A decorations word of 0 is an answer, not a gap: d stays 0 while
        // the old bits are still cleared, which leaves the window bare.
        d = 0;
        if (deco) {
            if (haveFunctions && (fn & 0x1) && (deco & 0x1)) d = WF_ALL_DECORATIONS;
            if (deco & 0x8) d |= WF_TITLE;
            if (deco & 0x2) d |= WF_BORDER | WF_BORDER_EDGE;
            if (deco & 0x4) d |= WF_BORDER | WF_BORDER_EDGE;
            if (deco & 0x10) d |= WF_CTRLBTN;
            if (haveFunctions) {
                if ((fn & 0x8) && (deco & 0x20)) d |= WF_BUTTON1;
                if ((fn & 0x10) && (deco & 0x40)) d |= WF_BUTTON2;
                if (fn & 0x20) d |= WF_BUTTON3;
            }
            // A title brings WF_BUTTON3 along whatever the functions say.
            if (d & WF_TITLE) {
                d |= WF_BUTTON3;
                if (!transientNotMinimizable) d |= WF_BORDER;
            }
        }
    }
    return d;
}

bool JoinCommandWords(char* const* words, int count, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!words || count < 1 || !words[0] || !words[0][0]) return false;
    // Without a buffer the call only tells whether there is a non-empty first word.
    if (!buffer || size <= 0) return true;
    auto quoted = [](const char* w) { return std::strchr(w, ' ') != nullptr; };
    const size_t room = static_cast<size_t>(size);  // bytes the text may use, NUL excluded
    size_t first = std::strlen(words[0]) + (quoted(words[0]) ? 2 : 0);
    if (first > room) {
        LogMessage("WM_COMMAND too long: %.40s...", words[0]);
        return false;
    }
    size_t len = static_cast<size_t>(
        std::snprintf(buffer, room + 1, quoted(words[0]) ? "\"%s\"" : "%s", words[0]));
    // The first further word that does not fit ends the text, and shorter words after it are not
    // tried. The result is still true, so the text may be only the start of the command.
    for (int i = 1; i < count; ++i) {
        if (!words[i]) break;
        size_t wl = std::strlen(words[i]);
        bool q = quoted(words[i]);
        if (!(len + wl + 2 < room)) break;
        size_t need = len + 1 + wl + (q ? 2 : 0);
        if (need > room) break;
        std::snprintf(buffer + len, room + 1 - len, q ? " \"%s\"" : " %s", words[i]);
        len = need;
    }
    return true;
}

bool GetWindowCommand(Lumo* lumo, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!lumo || !lumo->client || !gDisplay || lumo->clientLost) return false;
    char** argv = nullptr;
    int argc = 0;
    const bool ok = ReadCommand(lumo->client, &argv, &argc);
    bool result = false;
    if (ok && argv) result = JoinCommandWords(argv, argc, buffer, size);
    if (argv) XFreeStringList(argv);
    return result;
}

void Lumo::GetWMNormalHints() {
    std::memset(&sizeHints, 0, sizeof sizeHints);
    long supplied = 0;
    bool ok = false;
    if (gDisplay && client && !clientLost) ok = ReadWMNormalHints(client, &sizeHints, &supplied);
    // A failed read may leave the structure partly filled, so it is zeroed again. Normalising
    // turns the zeros into usable defaults: minimum and base 0, maximum 32767, increments 1 and
    // NorthWestGravity.
    if (!ok) std::memset(&sizeHints, 0, sizeof sizeHints);
    NormalizeSizeHints(&sizeHints, gWorkArea);
}

// The argument chooses the source: 1 to 10 is taken as it is, 0 asks for the client's hint, and a
// value outside 0 to 10, such as the -1 of SetFrameRect, prefers the configured geometry and then
// the hint. NorthWestGravity is the last resort, so the result is never null. It points into the
// shared table or the geometry record and is not the caller's to free.
const GravityOffset* Lumo::GetGravityOffset(int gravity) const {
    if (gravity >= 1 && gravity <= 10) return &gGravityTable[gravity];
    const bool hinted = (sizeHints.flags & PWinGravity) != 0;
    if (gravity == 0 && hinted) {
        int g = sizeHints.win_gravity;
        return &gGravityTable[(g >= 0 && g <= 10) ? g : NorthWestGravity];
    }
    if (HasFlag(WF_GEOMETRY) && !HasFlag(WF_DESKTOP_TYPE) && geometry)
        return reinterpret_cast<const GravityOffset*>(&geometry->xGravity);
    if (hinted && sizeHints.win_gravity >= 1 && sizeHints.win_gravity <= 10)
        return &gGravityTable[sizeHints.win_gravity];
    return &gGravityTable[NorthWestGravity];
}

void Lumo::GetWMProtocols() {
    if (!gDisplay || !client || clientLost) return;
    Atom* list = nullptr;
    int n = 0;
    const bool ok = ReadWMProtocols(client, &list, &n);
    if (!ok) {
        if (list) XFree(list);
        list = nullptr;
        n = 0;
        long atoms[10] = {};
        int got = ReadCardinals(client, XA_WM_PROTOCOLS, XA_WM_PROTOCOLS, atoms, 10);
        for (int i = 0; i < got; ++i) {
            if (static_cast<Atom>(atoms[i]) == XA_WM_DELETE_WINDOW) SetFlags(WF_DELETE_WINDOW);
            if (static_cast<Atom>(atoms[i]) == XA_WM_TAKE_FOCUS) SetFlags(WF_TAKE_FOCUS);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (list[i] == XA_WM_DELETE_WINDOW) SetFlags(WF_DELETE_WINDOW);
        if (list[i] == XA_WM_TAKE_FOCUS) SetFlags(WF_TAKE_FOCUS);
    }
    if (list) XFree(list);
}

namespace {
Lumo* LumoOfWindow(Window w) {
    if (!gDisplay || !w || !gLumoContext) return nullptr;
    XPointer data = nullptr;
    if (XFindContext(gDisplay, w, gLumoContext, &data) != 0) return nullptr;
    return reinterpret_cast<Lumo*>(data);
}
}  // namespace

void Lumo::GetTransientForHint() {
    // The old link is undone first. This method runs again when the Motif hints change, and
    // otherwise the window would stay in the list of an owner it no longer names.
    if (transientOwner) {
        transientOwner->transients.Remove(this);
        transientOwner = nullptr;
    }
    Window ownerWindow = 0;
    bool ok = false;
    if (gDisplay && client && !clientLost) ok = ReadTransientForHint(client, &ownerWindow);
    if (!ok) {
        ResetFlags(WF_TRANSIENT);
        return;
    }
    // A hint that names the root, the window itself or a window that IsOtherClientLeader turns
    // down makes this an ordinary window again, with WF_BUTTON1 and WF_BUTTON2 set.
    if (ownerWindow == gRoot || ownerWindow == client || !IsOtherClientLeader(ownerWindow)) {
        ResetFlags(WF_TRANSIENT | WF_NO_TBUTTON);
        SetFlags(WF_BUTTON1 | WF_BUTTON2);
        return;
    }
    Lumo* owner = LumoOfWindow(ownerWindow);
    if (!owner) {
        // The hint may name a window inside the owner's top-level window that has no record of its
        // own, so the lookup is repeated with its ancestor.
        Window top = GetTopLevelAncestor(ownerWindow);
        if (top != ownerWindow) owner = LumoOfWindow(top);
    }
    // A window is never its own owner, nor the owner of its owners.
    if (owner == this || (owner && HasTransient(owner))) owner = nullptr;
    if (owner) {
        owner->transients.Remove(this);
        owner->transients.InsertTail(this);
        transientOwner = owner;
        // Sticky and on-top pass from the owner to the transient and are only switched on here; an
        // owner without them takes nothing away. On-top excludes on-bottom, so that bit goes.
        if (owner->HasFlag(WF_STICKY)) SetFlags(WF_STICKY);
        if (owner->HasFlag(WF_ONTOP) && !HasFlag(WF_ONTOP)) {
            SetFlags(WF_ONTOP);
            ResetFlags(WF_ONBOTTOM);
            gDesktop.onTopWindows.Remove(this);
            gDesktop.onTopWindows.InsertTail(this);
            SetStackingState(this, 0x200);
        }
    }
    // This is reached without a known owner as well: the hint alone is enough to make the window
    // transient.
    SetFlags(WF_TRANSIENT | (TransientNotMinimizable ? WF_NO_TBUTTON : 0));
    ResetFlags(WF_CTRLBTN | WF_BORDER_EDGE | (TransientNotMinimizable ? WF_BUTTON1 : 0));
    // The configured geometry and initial state do not apply to a transient, unless its owner is
    // the root record.
    if (owner != gRootLumo) ResetFlags(WF_GEOMETRY | WF_INIT_MAXIMIZE | WF_INIT_MINIMIZE);
}

void ReadMotifHints(Lumo* lumo) {
    if (!lumo) return;
    // Tested before the low byte is cleared below. The edge may stay only on a window that had it
    // or still carries WF_UNSET, so later hints cannot bring it back.
    const bool edgeMayStay = lumo->HasFlag(WF_UNSET) || lumo->HasFlag(WF_BORDER_EDGE);
    long hints[5] = {};
    int count = 0;
    if (gDisplay && lumo->client && !lumo->clientLost) {
        count = ReadCardinals(lumo->client, XA_MOTIF_WM_HINTS, XA_MOTIF_WM_HINTS, hints, 5);
        if (count == 0)
            count = ReadCardinals(lumo->client, XA_MOTIF_WM_HINTS, XA_CARDINAL, hints, 5);
    }
    bool clearLow = false;
    uint32_t d = MotifDecorationBits(hints, count, TransientNotMinimizable, &clearLow);
    if (clearLow) lumo->ResetFlags(0xFF);
    if (lumo->state & WS_MAXIMIZED) d &= ~WF_BORDER;
    if (!(edgeMayStay && (d & WF_BORDER))) d &= ~WF_BORDER_EDGE;
    lumo->SetFlags(d);
    // This comes last so that the hints cannot give the two buttons back to a window that reserves
    // screen space. HandlePropertyNotify applies the same rule when the strut changes.
    if (lumo->HasStrut()) {
        lumo->ResetFlags(WF_BUTTON1 | WF_BUTTON2);
        lumo->SetFlags(WF_STICKY);
    }
}

void Lumo::SetWMState(long wmState) {
    if (!gDisplay || !client || clientLost) return;
    withdrawn = wmState == WithdrawnState;
    // The second item of WM_STATE is the icon window; the task button takes that place, or None
    // without one. Xlib takes format 32 data as longs, even where a long has 64 bits.
    long data[2] = {wmState, None};
    Window button = None;
    if (taskbarButton && FindTaskButton(this, &button, nullptr))
        data[1] = static_cast<long>(button);
    else
        AssertFailed("property", 1006);
    XErrorTrap trap;
    XChangeProperty(gDisplay, client, XA_WM_STATE, XA_WM_STATE, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
}

void Lumo::GetSMClientId() {
    if (smClientId) {
        XFree(smClientId);
        smClientId = nullptr;
    }
    if (!gDisplay || !client || clientLost) return;
    PropertyReply r;
    // A read that fails keeps the leader known so far, while an answer that is not a 32-bit WINDOW
    // item clears it.
    if (GetPropertyReply(client, XA_WM_CLIENT_LEADER, 0, 1, XA_WINDOW, false, &r))
        clientLeader =
            r.Is(XA_WINDOW, 32, 1) ? static_cast<Window>(*reinterpret_cast<long*>(r.data)) : 0;
    if (!clientLeader) return;
    XTextProperty tp{};
    // The id is read from the leader, not from the client, and only a non-empty 8-bit STRING is
    // copied; otherwise smClientId stays null.
    const bool ok = ReadTextProperty(clientLeader, XA_SM_CLIENT_ID, &tp);
    if (ok && tp.value && tp.encoding == XA_STRING && tp.format == 8 && tp.nitems > 0) {
        smClientId = static_cast<char*>(std::malloc(tp.nitems + 1));
        if (smClientId) {
            std::memcpy(smClientId, tp.value, tp.nitems);
            smClientId[tp.nitems] = '\0';
        }
    }
    if (tp.value) XFree(tp.value);
}

void Lumo::GetWindowRole() {
    // The old role goes first, so a property that was deleted or has another type ends as null.
    // Release hands the reply's data over to role, which owns it until this point of the next
    // call.
    if (role) {
        XFree(role);
        role = nullptr;
    }
    if (!gDisplay || !client || clientLost) return;
    PropertyReply r;
    // Xlib ends the data with a NUL, so it is a text as it stands.
    if (GetPropertyReply(client, XA_WM_WINDOW_ROLE, 0, 256, XA_STRING, false, &r) &&
        r.type == XA_STRING && r.format == 8 && r.data)
        role = reinterpret_cast<char*>(r.Release());
}

void Lumo::HandlePropertyNotify(const XPropertyEvent* e) {
    if (!e) return;
    const Atom a = e->atom;
    // The root's record never reaches the client branches. The layout names are read again before
    // the notification, so observers find the new ones.
    if (this == gRootLumo || client == gRoot) {
        if (a == XA_XKB_RULES_NAMES && gKeyboardLayout) {
            gKeyboardLayout->ReadLayoutNames();
            NotifyDesktopChanged(DesktopChange::KeyboardLayout);
        }
        if (a == XA_XROOTPMAP_ID) NotifyDesktopChanged(DesktopChange::RootPixmap);
        return;
    }
    if (clientLost) return;
    if (a == XA_WM_NAME || a == XA_NET_WM_NAME) {
        ReadName();
        MakeShortTitle();
        DrawTitle(false, false);
        NotifyWindowChanged(this, WindowChange::Title);
    } else if (a == XA_WM_ICON_NAME || a == XA_NET_WM_ICON_NAME) {
        NotifyWindowChanged(this, WindowChange::IconName);
    } else if (a == XA_WM_CLASS) {
        FindWinProps();
    } else if (a == XA_WM_HINTS) {
        if (wmHints) XFree(wmHints);
        wmHints = ReadWMHints(client);
        RefreshIcons();
    } else if (a == XInternAtom(gDisplay, "_NET_WM_ICON", False)) {
        RefreshIcons();
    } else if (a == XA_WM_NORMAL_HINTS) {
        GetWMNormalHints();
    } else if (a == XA_WM_PROTOCOLS) {
        GetWMProtocols();
    } else if (a == XA_WM_COLORMAP_WINDOWS) {
        GetColormapWindows();
        InstallWindowColormaps();
    } else if (a == XA_MOTIF_WM_HINTS) {
        // The order matters: the hints rebuild the decoration bits, GetTransientForHint takes away
        // those a transient must not have, and the attribute record has the last word before
        // Relayout.
        ReadMotifHints(this);
        GetTransientForHint();
        ReapplyAttributeMask(this);
        Relayout();
    } else if (a == XA_WM_CLIENT_LEADER || a == XA_SM_CLIENT_ID) {
        GetSMClientId();
    } else if (a == XA_NET_WM_STRUT || a == XA_NET_WM_STRUT_PARTIAL) {
        if (CurrentTaskbar() && e->window == CurrentTaskbar()->frame) return;
        if (ReadStrut(None)) UpdateWorkArea(false);
        if (HasStrut()) {
            SetFlags(WF_STICKY);
            ResetFlags(WF_BUTTON1 | WF_BUTTON2);
            MapWindow(true);
        }
    } else if (a == XA_NET_WM_WINDOW_OPACITY) {
        ReadClientOpacity();
        ApplyOpacity();
    }
}

void HandleClientPropertyNotify(const XPropertyEvent* e) {
    if (!e) return;
    Lumo* l = e->window == gRoot ? gRootLumo : gDesktop.FindWindow(e->window, false);
    if (l) l->HandlePropertyNotify(e);
}

void HandleClientColormapNotify(const XColormapEvent* e) {
    if (!e) return;
    if (Lumo* l = gDesktop.FindWindow(e->window, false)) l->ChangeColormap(e);
}
