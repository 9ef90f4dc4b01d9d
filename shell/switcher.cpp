#include "shell/switcher.h"

#include "core/timer.h"

Switcher* gSwitcher = nullptr;

void CreateSwitcherTimerQueue() {
    if (!gSwitcherTimer) gSwitcherTimer = new Timer;
}
