// Least forms of the interactive move and resize, until the frame is moved
// and resized by the pointer. Each is defined here only; the code that takes
// one over deletes it here.
#include "wm/pending_stack.h"

#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/window_query.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "wm/ewmh_state.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/stacking.h"

void MoveLumoInteractively(Lumo*, int, int, bool) {}
void ResizeLumoInteractively(Lumo*, int, int, int, bool) {}
