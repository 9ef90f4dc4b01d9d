#include "app/folder_checks.h"

#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "config/folder_loaders.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/launch_helpers.h"
#include "core/log.h"
#include "core/timer.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "shell/desktop_icon_set.h"
#include "zorcore/dirs.h"

namespace {

// The layers below start the checks through their hooks.
[[maybe_unused]] const bool kFolderCheckHooksSet = [] {
    gCheckStartMenuDirsHook = CheckStartMenuDirs;
    gFolderChecksTimer = CheckFoldersTimer;
    return true;
}();

const char kApplications[] = "/usr/share/applications";

// Makes sure the folder exists; its time into *mtime.
bool EnsureFolder(int number, time_t* mtime) {
    struct stat st;
    const char* folder = GetZorDir(number);
    if (!folder || MakeDirectory(folder, &st, 0700) != 0) return false;
    *mtime = st.st_mtime;
    return true;
}

void Lower(time_t* remembered, time_t now) {
    if (now < *remembered) *remembered = now;
}

// The common rule: reload when the folder is newer than remembered (or
// when forced); a folder time that went back only lowers the remembered one.
template <class Reload>
bool CheckFolder(int number, bool force, time_t* remembered, Reload reload) {
    time_t mtime = 0;
    if (!EnsureFolder(number, &mtime)) return false;
    if (!force && mtime <= *remembered) {
        Lower(remembered, mtime);
        return false;
    }
    reload();
    Lower(remembered, mtime);
    return true;
}

bool HaveConfigFolder(const char* who) {
    struct stat st;
    const char* config = GetZorDir(ZOR_DIR_CONFIG);
    if (config && stat(config, &st) == 0) return true;
    LogMessage("%s(): no .zor directory found", who);
    return false;
}

}  // namespace

bool CheckDesktopDir(bool force) {
    if (gDesktopReloading) return false;
    return CheckFolder(ZOR_DIR_DESKTOP, force, &gDesktopFolderMtime,
                       [] { ExecFunction(ZORWM_UPDATE_SHORTCUT); });
}

bool CheckToolbarDir(bool force) {
    if (!HaveConfigFolder("CheckToolbarDir")) return false;
    if (gTaskbarRebuilding) {
        time_t ignored;
        EnsureFolder(ZOR_DIR_TOOLBAR, &ignored);
        return false;
    }
    return CheckFolder(ZOR_DIR_TOOLBAR, force, &gToolbarFolderMtime,
                       [] { ExecFunction(ZORWM_UPDATE_TOOLBAR); });
}

bool CheckTrashDir(bool force) {
    return CheckFolder(ZOR_DIR_TRASH, force, &gTrashFolderMtime, [] { DesktopUpdateTrashIcon(); });
}

bool CheckStartMenuDirs(bool force) {
    if (!HaveConfigFolder("CheckStartMenuDirs")) return false;
    time_t mtime = 0;
    if (!EnsureFolder(ZOR_DIR_STARTMENU, &mtime) || gStartMenuReloading) return false;
    if (force || mtime > gStartMenuFolderMtime) {
        ExecFunction(ZORWM_UPDATE_STARTMENU);
        Lower(&gStartMenuFolderMtime, mtime);
        return true;
    }
    struct stat st;
    for (ListNode<char>* n = gStartMenuExtraDirs.head; n; n = n->next) {
        if (!n->item || stat(n->item, &st) != 0 || st.st_mtime <= gStartMenuFolderMtime) continue;
        time_t newer = st.st_mtime;
        ExecFunction(ZORWM_UPDATE_STARTMENU);
        gStartMenuFolderMtime = newer;
        return true;
    }
    if (stat(kApplications, &st) == 0 && st.st_mtime > gStartMenuFolderMtime) {
        time_t newer = st.st_mtime;
        ExecFunction(ZORWM_UPDATE_STARTMENU);
        // The start-menu folder takes the time, so the next check finds it
        // current.
        struct utimbuf times = {newer, newer};
        if (const char* folder = GetZorDir(ZOR_DIR_STARTMENU)) utime(folder, &times);
        gStartMenuFolderMtime = newer;
        return true;
    }
    return false;
}

void CheckFoldersTimer() {
    CheckDesktopDir(false);
    CheckTrashDir(false);
    CheckToolbarDir(false);
    if (CheckDirDelay >= 1 && gTimer) {
        // Also called outside the timer (a change of the applications
        // folder): one periodic check stays queued, not one per call.
        gTimer->ResetTimeout(new GlobalCallback(CheckFoldersTimer));
        gTimer->SetTimeout(static_cast<uint64_t>(CheckDirDelay) * 1000,
                           new GlobalCallback(CheckFoldersTimer));
    }
}
