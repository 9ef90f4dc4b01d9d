// Minimising a window into its task button.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrender.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "services/sound.h"
#include "wm/desktop.h"
#include "wm/ewmh_state.h"
#include "wm/lumo.h"
#include "wm/maximize.h"

namespace {

// Keeps the window's last contents for the miniature and previews while it
// is unmapped.
void TakeMinimizedSnapshot(Lumo* l) {
    // Has to run before the window is unmapped, since a pixmap can be named only while the window
    // is viewable. Once named, it keeps the contents after the unmap.
    if (!gDisplay || !l->previewWindow || !l->renderFormat || !l->redirectedWindow) return;
    XErrorTrap trap;
    if (l->minimizedPicture) XRenderFreePicture(gDisplay, l->minimizedPicture);
    if (l->minimizedSnapshot) XFreePixmap(gDisplay, l->minimizedSnapshot);
    l->minimizedPicture = 0;
    l->minimizedSnapshot = XCompositeNameWindowPixmap(gDisplay, l->redirectedWindow);
    if (!l->minimizedSnapshot) return;
    XRenderPictureAttributes pa{};
    pa.subwindow_mode = IncludeInferiors;
    l->minimizedPicture =
        XRenderCreatePicture(gDisplay, l->minimizedSnapshot, l->renderFormat, CPSubwindowMode, &pa);
    l->minimizedSnapshotSize[0] = static_cast<int32_t>(l->frameRect.width);
    l->minimizedSnapshotSize[1] = static_cast<int32_t>(l->frameRect.height);
}

}  // namespace

bool Lumo::MinimizeWindow(bool animate, bool withTransients, bool takeKeyboardGroup) {
    if (this == gRootLumo || (state & WS_MINIMIZED) || HasFlag(WF_NO_TBUTTON) || HasStrut())
        return false;
    TakeMinimizedSnapshot(this);
    WindowOpGrab grab;
    Rect source;
    if (state & WS_MAXIMIZED) {
        // A maximized window keeps WS_MAXIMIZED while minimized. Its flags are not saved again,
        // because they have already lost WF_BORDER and would overwrite the good copy.
        source = MaximizedFrameIn(this, gWorkArea, nullptr);
    } else {
        if (!CurrentPageGrid()) AssertFailed("resize_sp", 233);
        source = LessOrigin(frameRect, ShownPageOrigin());
        flagsBeforeMaximize = flags;
    }
    Rect target;
    // Without a task button there is nothing to shrink into, so the animation is skipped but the
    // window is still minimized.
    const bool haveTarget = TaskButtonScreenRect(this, &target);
    state |= WS_MINIMIZED;
    SetWMState(IconicState);
    if (UseTaskbar && animate && haveTarget) AnimateWindowFrame(this, source, target);
    PlaySound(MinimizeSound, false);
    // The focus is given up while the window is still mapped. After the unmap, unless a click is
    // needed to focus, it goes to whatever window now lies under the pointer.
    YieldFocus(takeKeyboardGroup);
    UnmapWindow(withTransients);
    if (!ClickToFocus) gDesktop.FocusUnderPointer(true);
    AddNetWmState(this, 0x80);
    // The counterpart of the hiding in MaximizeWindow: the client's icon window is mapped while
    // the window is minimized.
    ShowClientIconWindow(this, true);
    return true;
}
