// The focus history and the focus window.
#pragma once
#include "core/list.h"

class Lumo;

class FocusMgr {
public:
    List<Lumo> mapped;    // shown windows that take the focus, most recent first
    List<Lumo> unmapped;  // unmapped (minimised) windows, oldest first
};

extern FocusMgr gFocusMgr;
extern Lumo* gFocusLumo;
