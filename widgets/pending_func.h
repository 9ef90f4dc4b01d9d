// Least forms of the dialogs (confirmation, error, choice), of the Xft
// rendering defaults, of the text wrapping in a font slot and of the
// desktop settings published through XSETTINGS, until the dialogs, the font
// slots and the XSETTINGS managers exist. A question is logged and takes
// the answer its countdown would give.
#pragma once
#include <X11/Xlib.h>

// The shared confirmation dialog: 0 when the user took the first button,
// 3 for the second, 1 for Escape. Null labels keep the defaults. timeout is
// the countdown in seconds (0 none, negative the configured default) and
// defaultResult what its expiry answers (-1 counts as 0).
int AskConfirmDialog(const char* message, const char* okLabel, const char* cancelLabel,
                     int timeout, int defaultResult);

// The shared error dialog with one button.
void ShowErrorDialog(const char* message);

// A choice dialog: the chosen item counted from 1, 0 when cancelled.
// enabled may be null (all enabled); icons and iconContexts may be null.
int RunChoiceDialog(const char* title, const char* const* items, const bool* enabled, int count,
                    const char* const* icons, const char* iconContext, int iconSize);

