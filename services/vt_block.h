// Blocking the switch to the text consoles while the screen is locked.
#pragma once

// block: blocks the consoles when LockerTTYLock is on, fewer than two users
// are logged in and the display manager answered at start-up. unblock:
// lifts it (only through the display manager). Returns the new state.
bool BlockVT(bool block);
