// Releasing a managed window's record: everything the record holds goes,
// and nothing that outlives it may still point at it (timers, focus lists,
// the on-top list, the window contexts, the transients' owner links).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <initializer_list>

#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/mz_image.h"
#include "widgets/text_draw.h"
#include "wm/control_menu.h"
#include "wm/desktop.h"
#include "wm/focus_manager.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/page_moves.h"
#include "wm/stacking_effects.h"
#include "wm/window_observer.h"

namespace {
// XDeleteContext only edits Xlib's table inside this process, so it needs no error trap and works
// for a window the server has already destroyed. Ids of 0 are skipped, so callers can pass windows
// that were never created.
void ForgetContext(Window w) {
    if (w && gDisplay && gLumoContext) XDeleteContext(gDisplay, w, gLumoContext);
}

// Zeroes the id even when there is no display, so a second call on the same field does nothing.
void FreePixmap(Pixmap* p) {
    if (*p && gDisplay) XFreePixmap(gDisplay, *p);
    *p = 0;
}

// For memory that Xlib allocated; the strings released with std::free at the end of the destructor
// must not come through here.
template <class T>
void FreeX(T** p) {
    if (*p) XFree(*p);
    *p = nullptr;
}
}  // namespace

// Pending work is stopped first, then links to the record are cut while its fields are still
// readable, and the plain strings go last. The root record takes a short branch of its own: its
// window is not destroyed and it has no frame to take down.
Lumo::~Lumo() {
    // A deferred raise or a delayed stop must never run on a freed record.
    for (Timer* t : {gTimer, gSwitcherTimer, gDialogTimer})
        if (t) t->CancelBoundTo<Lumo>(this);
    StopFrameEffectsOf(this);
    DropPageMove(this);

    if (!OnTopTaskbar && taskbarHiddenForFullscreen) RunFunction(ZORWM_ENABLE_ONTOP_TASKBAR);
    if (colormapWindowCount != 0 && colormapWindows) XFree(colormapWindows);
    colormapWindows = nullptr;
    colormapWindowCount = 0;

    if (this == gRootLumo) {
        // The shared menu is left alone, since it does not belong to this record alone.
        if (ctrlMenu && ctrlMenu != SharedControlMenu()) DestroyControlMenu(ctrlMenu);
        ctrlMenu = nullptr;
        NotifyWindowRemoved(this);
        if (gDisplay && gLumoContext && client) XDeleteContext(gDisplay, client, gLumoContext);
        if (gFocusLumo == this) gFocusLumo = nullptr;
        gRootLumo = nullptr;
    } else {
        // Sent before this branch frees anything, so an observer can still read the whole record.
        // The second notice, NotifyWindowRemoved, comes when images and hints are already gone.
        NotifyWindowChanged(this, WindowChange::Releasing);
        // A lost client has no window left to ungrab. The trap covers one that vanishes before the
        // request reaches the server.
        if (!clientLost && gDisplay && client) {
            XErrorTrap trap;
            XUngrabButton(gDisplay, AnyButton, AnyModifier, client);
        }
        if (gFocusLumo == this) gFocusLumo = nullptr;
        gFocusMgr.unmapped.Remove(this);
        gFocusMgr.mapped.Remove(this);

        // Done before the frame is destroyed, so events still queued for these windows no longer
        // lead to this record through the context.
        for (Window w : {frame, container, client, titleBar, ctrlButton}) ForgetContext(w);
        for (int i = 0; i < 4; ++i) {
            ForgetContext(corners[i]);
            ForgetContext(sides[i]);
            ForgetContext(edges[i]);
        }

        FreeLookObjects();
        FreePixmap(&inactiveTitleGradient);
        FreePixmap(&activeTitleGradient);
        for (MzImage** img : {&largeImage, &smallImage, &inactiveTitleImage, &activeTitleImage})
            ReleaseImage(img);
        for (int i = 0; i < 4; ++i) {
            ReleaseImage(&inactiveSideImages[i]);
            ReleaseImage(&inactiveCornerImages[i]);
            ReleaseImage(&activeSideImages[i]);
            ReleaseImage(&activeCornerImages[i]);
        }
        for (int i = 0; i < 4; ++i) {
            if (iconPixmaps[i] && gDisplay) XFreePixmap(gDisplay, iconPixmaps[i]);
            iconPixmaps[i] = 0;
        }
        // The cover is taken down while its snapshot pixmap still exists.
        HideStoppedCover();
        FreePixmap(&stoppedSnapshot);

        FreeX(&wmHints);
        FreeX(&res_name);
        FreeX(&res_class);
        FreeX(&role);
        FreeX(&smClientId);

        // Observers still find name, program, titleText and the frame here, but wmHints, res_name,
        // res_class and role are already null.
        NotifyWindowRemoved(this);

        // The owner link is cut in both directions: this record leaves its owner's list, and the
        // loop below clears the back pointers of its own transients. A transient that has
        // meanwhile got another owner keeps it.
        if (transientOwner) transientOwner->transients.Remove(this);
        transientOwner = nullptr;
        for (ListNode<Lumo>* n = transients.head; n && n->item; n = n->next)
            if (n->item->transientOwner == this) n->item->transientOwner = nullptr;

        // Unlinked whatever its flags say now: a dangling entry would be
        // restacked later.
        gDesktop.onTopWindows.Remove(this);
        if (gDesktop.colormapOwner == this) gDesktop.colormapOwner = nullptr;

        delete titleText;  // before its window
        titleText = nullptr;
        // X destroys all subwindows along with the frame, so a client still inside it would go
        // too.
        if (frame && gDisplay) XDestroyWindow(gDisplay, frame);
        frame = 0;
        // The menu may by now be open for another window, so the owner is cleared only when it is
        // this record.
        if (ctrlMenu && ControlMenuOwner(ctrlMenu) == this) SetControlMenuOwner(ctrlMenu, nullptr);
    }

    std::free(name);
    std::free(program);
    std::free(shortName);
    std::free(clientMachine);
    name = program = shortName = clientMachine = nullptr;
    if (argbColormap && gDisplay) XFreeColormap(gDisplay, argbColormap);
    argbColormap = 0;
    // Has to follow the loop over transients above, which needs the nodes to reach each back
    // pointer.
    transients.Clear(false, false);
}
