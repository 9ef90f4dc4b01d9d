/*
 * Storage for the reload flags and hooks; CheckStartMenuFolders answers false while its hook is
 * null.
 */
#include "core/folder_reload.h"

bool gDesktopReloading = false;
bool gStartMenuReloading = false;
bool gTaskbarRebuilding = false;
bool (*gCheckStartMenuDirsHook)(bool force) = nullptr;
void (*gFolderChecksTimer)() = nullptr;
