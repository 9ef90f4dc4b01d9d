// The reloads of the watched folders as the layers below the wiring see
// them: the flags the reloaders set while they run, and the checks of the
// wiring (app/folder_checks.h), which it installs at start.
#pragma once

// Set by the reloaders while they run; a check does nothing meanwhile.
extern bool gDesktopReloading;
extern bool gStartMenuReloading;
extern bool gTaskbarRebuilding;

// CheckStartMenuDirs: true when it started a reload of the start menu.
extern bool (*gCheckStartMenuDirsHook)(bool force);
// CheckFoldersTimer, the periodic timer action itself, so that a queued one
// is found again by its function.
extern void (*gFolderChecksTimer)();

inline bool CheckStartMenuFolders(bool force) {
    return gCheckStartMenuDirsHook && gCheckStartMenuDirsHook(force);
}
