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

// Start-up Xft defaults for the screen: a resolution below 96 + lowOffset
// counts as 96, one above maximum is capped, one above antialiasAbove forces
// antialiasing.
void InitXftDefaults(Display* display, int screen, double antialiasAbove, double lowOffset,
                     double maximum);
// The Xft resolution when it is set (Xft.dpi of the resources); false when not set.
bool GetXftResolution(double* dpi);
// Clears the Xft rendering settings (all fields and their given-mask).
void ClearXftSettings();
// Wraps text in the font slot to lines of at most maxWidth pixels; the new
// text (the caller frees it) and, in rect, the extent of the lines. Null
// when nothing could be measured.
char* WrapText(const char* text, int slot, int maxWidth, int maxHeight, int maxLines,
               int* lineCount, XRectangle* rect, int extraWidth, int extraHeight);
// Publishes the desktop settings through every XSETTINGS manager.
void UpdateXSettings();
