/*
 * Defines the shared panel sources, null until installed, and the layout flag.
 */
#include "wm/panels.h"

TaskbarPanel* (*gTaskbarPanelSource)() = nullptr;
PagerPanel* (*gPagerPanelSource)() = nullptr;
bool gTaskbarLayoutInProgress = false;
