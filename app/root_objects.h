// The window manager's root objects: InitWm builds them after the
// configuration was read and adopts the windows already on the screen.
#pragma once

// Builds the root objects in their fixed order, adopts the windows already
// on the screen and gives the focus to the root window.
void InitWm();
// The lock handed over by a restart (put up by InitWm) waits here for the
// password; the configured screen saver then takes over.
void RunHandedOverLock();
