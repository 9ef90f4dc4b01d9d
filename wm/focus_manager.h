// The focus history and the focus window.
#pragma once
#include <X11/Xlib.h>

#include "core/list.h"

class Lumo;

class FocusMgr {
public:
    List<Lumo> mapped;    // shown windows that take the focus, most recent first
    List<Lumo> unmapped;  // unmapped (minimised) windows, oldest first

    // The gain and the loss half of a focus change.
    void SetFocus(Lumo* lumo);
    void ResetFocus(Lumo* lumo);
    // Cycles the focus through the history (the visible page only).
    void RotateFocus(bool forward);
    void RotateFocusInScreen(bool forward);
    // Diagnostic listing on standard output.
    void PrintList();
};

extern FocusMgr gFocusMgr;
// The focus window: a managed window, the root's record for the desktop, or
// null while a change is in progress.
extern Lumo* gFocusLumo;

// Gives the X input focus back to gFocusLumo after a grab or a dialog.
void RestoreFocus();

// The client named by the root's _NET_ACTIVE_WINDOW (0 when none): read at
// start-up, before anything of this run writes it, it is the window that
// had the focus before a restart.
Window ReadActiveWindow();
// Gives that window the focus again when it is managed, shown and takes
// the focus.
void FocusActiveOfLastRun(Window client);
