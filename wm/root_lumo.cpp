// The root window's record and the window contexts.
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/globals.h"
#include "services/keyboard_layout.h"
#include "widgets/button.h"
#include "widgets/frame_button.h"
#include "widgets/tooltip.h"
#include "wm/focus_manager.h"
#include "wm/frame_metrics.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "zorcore/messages.h"

// Creates the window contexts (first) and (re)loads the frame metrics. The
// frame images load with the frame look.
void Lumo::Initialize(bool first) {
    // Each context id is made at most once: the zero test keeps it across a repeated first call,
    // so records already saved under it can still be found.
    if (first) {
        if (!gLumoContext) gLumoContext = XUniqueContext();
        if (!gThumbnailContext) gThumbnailContext = XUniqueContext();
        Button::Initialize();
        Tooltip::Initialize();
    }
    if (gDisplay) {
        LoadTitleImages();
        if (GradTitlebar) CreateTitleGradients();
        FrameButton::Initialize();
    }
    gTitleBarHeight = FrameTitleHeight;
    // With no decoration theme the sizes come from the border width: a width of 2 gives 6 for the
    // sides and bottom and 4 for the top.
    if (!gDecorTheme) {
        gFrameLeftWidth = gFrameRightWidth = gFrameBottomHeight = FrameBorderWidth + 4;
        gFrameTopHeight = FrameBorderWidth + 2;
    }
}

Lumo::Lumo(Window root, int32_t rootPid) {
    InitVariables();
    gRootLumo = this;
    client = frame = root;
    pid = rootPid;
    frameRect =
        Rect{0, 0, static_cast<uint32_t>(ZorDesktopWidth), static_cast<uint32_t>(ZorDesktopHeight)};
    mapped = true;
    const char* desktop = GetZorWMMessage(92, "Desktop");
    // The record gets its own heap copy from strdup, and the literal covers a null message.
    name = strdup(desktop ? desktop : "Desktop");
    gFocusLumo = this;
    // Without a display or a root window the record still becomes the focused, sticky root; only
    // the steps that need the server and the keyboard group are left out.
    if (!gDisplay || !root) {
        SetFlags(WF_STICKY);
        return;
    }
    if (gLumoContext) XSaveContext(gDisplay, root, gLumoContext, reinterpret_cast<XPointer>(this));
    GrabShortcutKeys(root, true);
    XWindowAttributes a;
    // XSelectInput replaces this client's whole mask, so the bits already selected are read first
    // and kept.
    if (XGetWindowAttributes(gDisplay, root, &a))
        XSelectInput(gDisplay, root,
                     a.your_event_mask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                         ExposureMask | SubstructureNotifyMask);
    if (gKeyboardLayout) keyboardGroup = static_cast<int32_t>(gKeyboardLayout->currentGroup);
    SetFlags(WF_STICKY);
}
