/*
 * Answers 0 without looking at the window at all.
 */
#include "shell/pending_icon_xdnd.h"

long FindXdndTarget(Window) { return 0; }
