// The focus history and the focus window.
#pragma once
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
