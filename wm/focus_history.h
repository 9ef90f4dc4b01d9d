// The focus history as list operations, apart from the X requests of a
// focus change: rotations and the choice of the window that takes over the
// focus from one that goes away.
#pragma once
#include <functional>

#include "core/list.h"

class Lumo;

// Forward: the head goes to the tail and the new head is the target.
// Backward: the tail comes to the head and is the target. Null: the desktop.
Lumo* RotateFocusHistory(List<Lumo>& history, bool forward);

// The same over the windows that qualify (those of the visible page).
// focusQualifies: the current focus window is a managed window that
// qualifies, so a forward rotation first moves the head to the tail.
Lumo* RotateFocusHistoryIn(List<Lumo>& history, bool forward, bool focusQualifies,
                           const std::function<bool(Lumo*)>& qualifies);

// The window that takes the focus from leaving (not in front of the
// history any more): the head when it shares leaving's page, else the first
// later window that is sticky or shares the page. Null: the desktop.
Lumo* PickFocusSuccessor(List<Lumo>& history, Lumo* leaving,
                         const std::function<bool(Lumo*)>& samePage,
                         const std::function<bool(Lumo*)>& sticky);
