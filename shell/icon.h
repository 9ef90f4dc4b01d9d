// Desktop icons (shell/desktop_icon.h).
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

#include "core/list.h"
#include "core/rect.h"

#include "shell/desktop_icon.h"

// Process group of the icon-rename line input, 0 when none runs; set through
// RememberChildPid so that it never names a process that is not ours.
extern pid_t gIconRenamePid;
// Process group of the page-change on-screen display, 0 when none runs.
extern pid_t gOsdPid;
