// Least forms of the desktop, toolbar and trash folder checks that the main
// loop and start-up run before the per-page desktop folders and the folder
// menus exist: nothing is checked and no reload starts.
#pragma once

// Folder checks: true when they started a reload.
bool CheckDesktopDir(bool force);
bool CheckToolbarDir(bool force);
bool CheckTrashDir(bool force);
// Timer action: checks the desktop, trash and toolbar folders.
void CheckFoldersTimer();
