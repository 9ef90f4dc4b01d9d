/*
 * Accepts a page move for a window and does nothing.
 */
#include "wm/pending_func.h"

void LumoMoveToPage(Lumo*, int) {}
