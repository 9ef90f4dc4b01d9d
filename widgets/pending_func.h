// The dialog calls every subsystem uses (thin wrappers over the shared
// confirmation and error dialogs and the choice dialog), and the least
// form of the desktop settings published through XSETTINGS, until the
// XSETTINGS managers exist.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

// The shared confirmation dialog: 0 when the user took the first button,
// 3 for the second, 1 for Escape. Null labels keep the defaults (other
// labels get a dialog of their own). timeout is the countdown in seconds
// (0 none, negative the configured default) and defaultResult what its
// expiry answers (-1 counts as 0). Without a display, or while the shared
// dialog is already open, the question is logged and takes the answer its
// countdown would give (1 without a countdown).
int AskConfirmDialog(const char* message, const char* okLabel, const char* cancelLabel, int timeout,
                     int defaultResult);

// The shared error dialog with one button; the message is logged too.
void ShowErrorDialog(const char* message);

// A choice dialog: the chosen item counted from 1, 0 when cancelled.
// enabled may be null (all enabled); icons and iconContext may be null.
int RunChoiceDialog(const char* title, const char* const* items, const bool* enabled, int count,
                    const char* const* icons, const char* iconContext, int iconSize);

