/*
 * Hands the drag loops' wait to NextModalEvent and returns its result unchanged.
 */
#include "shell/pager_loop.h"

#include "core/modal_wait.h"

bool NextPagerLoopEvent(XEvent* ev, long mask) { return NextModalEvent(mask, ev); }
