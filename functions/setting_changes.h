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
// Deletes the dialogs that are not on the screen, so that their next use
// builds them with the new look.
void DropDialogs();

// Drops the icon positions of every section named "IconPosition::..." from
// a page's ".directory" file, under the file's lock, through a temporary
// file renamed over it. False when the file could not be opened or read.
bool DropIconPositions(const char* path);
