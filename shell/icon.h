// Desktop icons and accessories. Until the desktop icons are built the
// lists stay empty; the classes hold what the window code reads.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

#include "core/list.h"
#include "core/rect.h"

struct MenuItem;

class Icon {
public:
    Window window = 0;
    Rect imageRect;
    Rect labelRect;
    // The icon takes drops: a folder, the trash, the home, documents or
    // trash entries, or an item that takes file arguments.
    bool AcceptsDrops() const { return false; }
    MenuItem* GetMenuItem() const { return item; }
    MenuItem* item = nullptr;
};

class Accessory {
public:
    void Start() {}
    void Kill() {}
};

// The selected desktop icons.
extern List<Icon> gSelectedIcons;
// Process group of the icon-rename line input, 0 when none runs; set through
// RememberChildPid so that it never names a process that is not ours.
extern pid_t gIconRenamePid;
// Process group of the page-change on-screen display, 0 when none runs.
extern pid_t gOsdPid;
