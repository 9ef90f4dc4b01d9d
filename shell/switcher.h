// The window switcher. Until it is built no switcher is made.
#pragma once

class Switcher {
public:
    bool shown = false;
};

extern Switcher* gSwitcher;

// Creates the empty switcher timer queue (gSwitcherTimer).
void CreateSwitcherTimerQueue();
