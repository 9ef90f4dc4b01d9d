// The follow-ups of run-time setting changes that rebuild more than one
// object: each takes the value text and answers UpdateValue's result.
#pragma once

int ChangeCompositor(const char* value);
int ChangeDecorTheme(const char* value);
int ReloadKeysFile(const char* path);
int ChangeDesktopIconSize(const char* value);
int ChangeThumbSize(const char* value);
int ChangeScreenSaver(const char* value);
int ChangeScreenSaverDelay(const char* value);

// The shared redraw sequences after a look change.
void RedrawTaskbarParts();
void RedrawEverything();
// Builds the title-bar gradients anew (the inactive, the active one) with
// GradTitlebar on, frees both when it is off and both are named; then
// every title bar is drawn again.
void RenewTitleGradients(bool inactive, bool active);
// Shows or removes the taskbar's start button and lays the quick-launch
// toolbar out around it (nothing without a taskbar).
void ChangeStartButtonShown(bool on);
// An existing start menu is built anew with the current fonts.
void RenewStartMenuLook();
// Deletes the dialogs that are not on the screen, so that their next use
// builds them with the new look.
void DropDialogs();

// Drops the icon positions of every section named "IconPosition::..." from
// a page's ".directory" file, under the file's lock, through a temporary
// file renamed over it. False when the file could not be opened or read.
bool DropIconPositions(const char* path);
