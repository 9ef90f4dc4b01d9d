/*
 * Gives a window record its starting values and answers basic questions about it: its flags, its
 * place among transient windows, its host and whether it can be resized. Transient links run both
 * ways: transientOwner leads up towards the root record, and the transients list leads down.
 * Sticky changes and HasTransient follow the list, GetTopTransientOwner climbs the owners.
 * IsLocalClient judges by the machine name that GetClientMachine has stored, so that one has to
 * run first for a remote client to be recognised.
 */
#include "wm/lumo.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

#include "config/variables.h"
#include "core/command_line.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/icccm_readers.h"
#include "wm/placement.h"
#include "wm/window_query.h"

// Window gravity 0 to 10: ForgetGravity, NorthWest, North, NorthEast, West,
// Center, East, SouthWest, South, SouthEast, Static.
const GravityOffset gGravityTable[11] = {
    {-1, -1}, {0, 0},  {-1, 0},  {-2, 0},  {0, -1},  {-1, -1},
    {-2, -1}, {0, -2}, {-1, -2}, {-2, -2}, {-1, -1},
};

// GetTopTransientOwner treats this record as the end of an owner chain and never returns it.
Lumo* gRootLumo = nullptr;
XContext gLumoContext = 0;
XContext gThumbnailContext = 0;

// InitVariables only assigns and frees nothing, so it suits a record that owns nothing yet. Fields
// it does not mention, such as partsLook or titleBlank, get their values from the initialisers in
// the class.
Lumo::Lumo() { InitVariables(); }

// The destructor releases the frame and the links: wm/release.cpp.

void Lumo::InitVariables() {
    client = 0;
    clientLost = false;
    clientRect = Rect{};
    origBorderWidth = 0;
    frame = container = 0;
    for (int i = 0; i < 4; ++i) {
        corners[i] = sides[i] = edges[i] = 0;
        cornerRects[i] = sideRects[i] = edgeRects[i] = strutRects[i] = Rect{};
        inactiveSideImages[i] = inactiveCornerImages[i] = nullptr;
        activeSideImages[i] = activeCornerImages[i] = nullptr;
        iconPixmaps[i] = 0;
    }
    titleBar = ctrlButton = 0;
    frameRect =
        Rect{0, 0, static_cast<uint32_t>(ZorDesktopWidth), static_cast<uint32_t>(ZorDesktopHeight)};
    titleRect = containerRect = ctrlButtonRect = Rect{};
    for (Rect& r : buttonRects) r = Rect{};
    ownOpacity = 0xFFFFFFFF;
    hasOwnOpacity = dragOpacityActive = false;
    decoHash = 0;
    // WF_UNSET marks flags that nobody has set yet; the first SetFlags or ResetFlags removes it.
    flags = flagsBeforeMaximize = flagsBeforeFullscreen = WF_UNSET;
    state = stateBeforeFullscreen = 0;
    mapped = false;
    name = program = shortName = clientMachine = nullptr;
    smallImage = largeImage = nullptr;
    geometry = nullptr;
    std::memset(&sizeHints, 0, sizeof sizeHints);
    wmHints = nullptr;
    res_name = res_class = role = smClientId = nullptr;
    clientLeader = 0;
    inactiveTitleGradient = activeTitleGradient = 0;
    titleTooltip = nullptr;
    inactiveTitleImage = activeTitleImage = nullptr;
    transientOwner = nullptr;
    shown = false;
    colormapWindows = nullptr;
    colormapWindowCount = 0;
    lastCtrlButtonPress = lastTitleClick = lastClientClick = 0;
    rectBeforeMaximize = Rect{};
    firstShow = true;
    pid = 0;
    page = kNoPage;
    remote = stopped = false;
    stoppedSnapshot = 0;
    frameShapeForced = false;
    renderFormat = nullptr;
    hasAlpha = false;
    redirectedWindow = 0;
    minimizedSnapshot = 0;
    minimizedPicture = 0;
    minimizedSnapshotSize[0] = minimizedSnapshotSize[1] = 0;
    framePicture = previewPicture = switcherPicture = 0;
    previewWindow = 0;
    thumbBox = 0;
    std::memset(&thumbTransform, 0, sizeof thumbTransform);
    // XTransform holds 16.16 fixed-point numbers, so 0x10000 is 1.0 and the matrix becomes the
    // identity.
    for (int i = 0; i < 3; ++i) thumbTransform.matrix[i][i] = 0x10000;
    damage = 0;
    previewShown = false;
    shadow = -1;
    attrOpacity = 0xFFFFFFFF;
    clickFocusGrabCount = 0;
    for (FrameButton*& b : frameButtons) b = nullptr;
    taskbarButton = nullptr;
    ctrlMenu = nullptr;
    miniature = nullptr;
    argbVisual = nullptr;
    argbColormap = 0;
    keyboardGroup = 0;
    taskbarHiddenForFullscreen = false;
}

void Lumo::SetClientLost(bool lost, const char* where) {
    (void)where;
    clientLost = lost;
}

bool Lumo::SetPid(int32_t newPid) {
    pid = newPid;
    return true;
}

void Lumo::GetClientMachine() {
    // The property is asked for once. A failed read stores an empty string below, which also
    // counts as an answer and stops later requests.
    if (clientMachine) return;
    XTextProperty tp{};
    bool got = false;
    if (gDisplay && client && !clientLost)
        got = ReadTextProperty(client, XA_WM_CLIENT_MACHINE, &tp) && tp.value && tp.format == 8 &&
              tp.nitems > 0;
    if (got) {
        clientMachine = strndup(reinterpret_cast<const char*>(tp.value), tp.nitems);
    } else {
        clientMachine = strdup("");
    }
    // A value can be present even when it was refused above, for instance with a format other than
    // 8, so it is freed on both paths.
    if (tp.value) XFree(tp.value);
}

// A name that is empty or not read yet counts as local. With gExecOnlyProgram set, a client from
// another host does too.
bool Lumo::IsLocalClient() const {
    if (!clientMachine || !*clientMachine) return true;
    if (gHostName[0] && std::strcmp(clientMachine, gHostName) == 0) return true;
    if (gHostAddr[0] && std::strcmp(clientMachine, gHostAddr) == 0) return true;
    return gExecOnlyProgram != nullptr;
}

// The sticky flag goes down to the transients at each call that leaves this window sticky, not
// just when it is newly set, so a transient linked later gets it at the next call.
void Lumo::SetFlags(uint32_t mask) {
    flags = (flags | mask) & ~static_cast<uint64_t>(WF_UNSET) & 0xFFFFFFFFu;
    if (!(flags & WF_STICKY)) return;
    for (ListNode<Lumo>* n = transients.head; n && n->item; n = n->next)
        n->item->SetFlags(WF_STICKY);
}

void Lumo::ResetFlags(uint32_t mask) {
    bool wasSticky = (flags & WF_STICKY) != 0;
    flags = flags & ~static_cast<uint64_t>(mask) & ~static_cast<uint64_t>(WF_UNSET) & 0xFFFFFFFFu;
    // Passed down only when this call really removed the flag. Resetting something else on a
    // window that is not sticky leaves a transient its own sticky state.
    if (!wasSticky || (flags & WF_STICKY)) return;
    for (ListNode<Lumo>* n = transients.head; n && n->item; n = n->next)
        n->item->ResetFlags(WF_STICKY);
}

// One reference point of the frame decides, not an overlap of the two rectangles.
bool Lumo::IsInRect(const Rect& r) const { return PointInRect(ReferencePoint(frameRect), r); }

Lumo* Lumo::GetTopTransientOwner() const {
    Lumo* owner = transientOwner;
    if (!owner) return nullptr;
    // Walk upward while the next owner is a real window; a loop in the
    // owner chain (a client naming each other) ends the walk.
    for (int guard = 0; guard < 64; ++guard) {
        // The walk stops below the root record. If A and B own each other, a call on A starts at
        // B, and after 64 steps, an even number, returns B.
        Lumo* next = owner->transientOwner;
        if (!next || next == gRootLumo) break;
        owner = next;
    }
    // True only if the direct owner is the root record, so null means either no owner or just the
    // root.
    return owner == gRootLumo ? nullptr : owner;
}

// Searches depth first, so transients of transients are found as well; a window listed as its own
// transient is not entered again.
bool Lumo::HasTransient(const Lumo* other) const {
    for (ListNode<Lumo>* n = transients.head; n && n->item; n = n->next) {
        if (n->item == other) return true;
        if (n->item != this && n->item->HasTransient(other)) return true;
    }
    return false;
}

// The leading :: selects the free function; without it the member's own name would be found first.
bool Lumo::IsOtherClientLeader(Window w) { return ::IsOtherClientLeader(client, w, &clientLeader); }

// Fixed only if base, minimum and maximum are all set and equal, such as 300, 300 and 300. A zero
// in one of them leaves the height resizable.
bool Lumo::IsHeightResizable() const {
    return !(sizeHints.base_height != 0 && sizeHints.max_height != 0 && sizeHints.min_height != 0 &&
             sizeHints.base_height == sizeHints.max_height &&
             sizeHints.max_height == sizeHints.min_height);
}

// Tested apart from the height, so a window can be fixed in one direction and resizable in the
// other.
bool Lumo::IsWidthResizable() const {
    return !(sizeHints.base_width != 0 && sizeHints.max_width != 0 && sizeHints.min_width != 0 &&
             sizeHints.base_width == sizeHints.max_width &&
             sizeHints.max_width == sizeHints.min_width);
}
