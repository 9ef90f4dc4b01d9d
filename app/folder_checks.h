// Checks of the watched folders: when a folder changed since its last load
// (or when forced) its list is reloaded. The main loop calls them for
// inotify reports; a periodic timer calls them too.
#pragma once

#include "core/folder_reload.h"  // the reloaders' flags

// Each answers true when it started a reload. Without force a folder whose
// time is not newer than the remembered one is left (a time that went back
// only lowers the remembered one).
bool CheckStartMenuDirs(bool force);
bool CheckDesktopDir(bool force);
bool CheckToolbarDir(bool force);
bool CheckTrashDir(bool force);
// Timer action: the desktop, trash and toolbar checks, then arms itself
// again after CheckDirDelay seconds (when that is 1 or more).
void CheckFoldersTimer();
