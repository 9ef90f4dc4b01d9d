// The icon functions that move files: delete, send to the trash, and copy
// or move (with Shift) into the home, documents, start-menu, autostart,
// quick-launch or floppy folder. With the platform's file-operations
// program installed the work is handed to it in one call.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/child_reaper.h"
#include "core/exec_command.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/spawn.h"
#include "shell/desktop_icon.h"
#include "shell/desktop_icon_set.h"
#include "shell/icon_menu_functions.h"
#include "shell/menu.h"
#include "shell/safe_file_ops.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_prompts.h"
#include "wm/desktop.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"
#include "zorcore/icon_theme.h"
#include "zorcore/messages.h"
#include "zorcore/mounts.h"

namespace {

const char kFloppyDevice[] = "/dev/fd0";
const char kFloppyFolder[] = "/mnt/floppy";

// A null directory becomes an empty string, which Destination takes as its cue to fall back.
std::string Dir(int n) {
    const char* d = GetZorDir(n);
    return d ? d : "";
}

// The folder for a function number. TransferIcons puts the result to use only for copies and
// moves; deleting and trashing work on the source alone.
std::string Destination(int function) {
    std::string d;
    switch (function) {
        case ZORWM_DELETE_ICON:
            d = Dir(ZOR_DIR_DESKTOP);
            break;
        case ZORWM_ICON_SEND_TO_HOME:
            d = getenv("HOME") ? getenv("HOME") : "";
            break;
        case ZORWM_ICON_SEND_TO_MYDOC:
        case ZORWM_ICON_SEND_TO_FOLDER:
            d = Dir(ZOR_DIR_DOCUMENTS);
            break;
        case ZORWM_ICON_SEND_TO_TRASH:
            d = Dir(ZOR_DIR_TRASH);
            break;
        case ZORWM_ICON_SEND_TO_STARTMENU:
            d = Dir(ZOR_DIR_STARTMENU);
            break;
        case ZORWM_ICON_SEND_TO_AUTOSTART:
            d = Dir(ZOR_DIR_AUTOSTART);
            break;
        case ZORWM_ICON_SEND_TO_TOOLBAR:
            d = Dir(ZOR_DIR_TOOLBAR);
            break;
        case ZORWM_ICON_SEND_TO_FLOPPY:
            d = kFloppyFolder;
            break;
        default:
            break;
    }
    // A folder that is unknown or not set falls back to the home folder, then to the run
    // directory. The result is still empty when these are missing too.
    if (d.empty()) d = getenv("HOME") ? getenv("HOME") : "";
    if (d.empty()) d = Dir(ZOR_DIR_RUN);
    return d;
}

// Trailing slashes are dropped first, so "/a/b/" gives "b" and not an empty name. "/" alone gives
// an empty string.
std::string LastComponent(const std::string& p) {
    std::string s = p;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// lstat looks at the name itself, so a symbolic link whose target is gone still counts as
// existing.
bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// r is a non-zero mount result. The 0x1000 that PrepareFloppy sets when mount could not be started
// or watched ends in the last branch.
void ReportMountFailure(int r) {
    if (r == 0x2000)
        ShowErrorDialog(GetZorWMMessage(28, "No medium or mount point doesn't exists."));
    else if (r == 0x100)
        ShowErrorDialog(GetZorWMMessage(29, "Device is busy."));
    else
        ShowErrorDialog(GetZorWMMessage(30, "Unknown error during mount/umount."));
}

// A transfer to the floppy that waits for mount to end.
struct FloppyTransfer {
    int function;
    bool shift;
    // Borrowed pointers: an icon can be deleted while mount runs, so they must be checked against
    // gDesktop.icons before use.
    std::vector<Icon*> targets;
};

// Set while a transfer goes on after its mount: the floppy counts as
// mounted whatever /proc says, so that it is never mounted in a loop.
bool gFloppyJustMounted = false;

void OnFloppyMounted(pid_t, int status, void* data) {
    // This callback owns the transfer from here on, so it is freed on the failure return as well.
    std::unique_ptr<FloppyTransfer> transfer(static_cast<FloppyTransfer*>(data));
    const int r = mountUmountFSDeviceResult(status);
    if (r != 0) {
        ReportMountFailure(r);
        return;
    }
    // Only the icons that are still there go.
    std::vector<Icon*> targets;
    // The saved pointers are only compared with the live list, never dereferenced, because a
    // deleted icon's pointer no longer refers to anything. The order of the selection is kept.
    for (Icon* t : transfer->targets)
        for (ListNode<Icon>* n = gDesktop.icons.head; n; n = n->next)
            if (n->item == t) targets.push_back(t);
    gFloppyJustMounted = true;
    // This enters PrepareFloppy a second time; the flag makes it answer Ready at once. The flag is
    // cleared right after, so that a later transfer checks the mount again. The menu is the one
    // current now, since the transfer doesn't store the one it began with.
    TransferIcons(transfer->function, targets, transfer->shift, gIconMenu);
    gFloppyJustMounted = false;
}

// Ready lets the caller go on at once. With Mounting the caller must return, as OnFloppyMounted
// repeats the call later; with Failed the user has already been told.
enum class Floppy { Ready, Mounting, Failed };

// The floppy is mounted before anything goes to it. mount runs as a child:
// the transfer goes on when the child reaper reports its end.
Floppy PrepareFloppy(int function, const std::vector<Icon*>& targets, bool shift) {
    struct stat st;
    if (stat(kFloppyDevice, &st) != 0) {
        ShowErrorDialog(GetZorWMMessage(28, "No medium or mount point doesn't exists."));
        return Floppy::Failed;
    }
    if (gFloppyJustMounted || isFSDeviceMounted(kFloppyDevice, kFloppyFolder)) return Floppy::Ready;
    std::vector<std::string> words;
    // A non-zero result means there is no command to run, and it goes straight to the report
    // below.
    int r = mountUmountFSDeviceArgv(kFloppyDevice, kFloppyFolder, true, &words);
    if (r == 0) {
        std::vector<const char*> argv;
        // argv only points into words, so words must stay unchanged until the program is started.
        for (const std::string& w : words) argv.push_back(w.c_str());
        argv.push_back(nullptr);
        const pid_t pid = SpawnProgram(argv.data());
        auto* transfer = new FloppyTransfer{function, shift, targets};
        // Once the watch is accepted, the transfer belongs to OnFloppyMounted and must not be
        // touched here. In the other case no callback will free it, so it is deleted below.
        if (pid > 0 && WatchChild(pid, OnFloppyMounted, transfer)) return Floppy::Mounting;
        delete transfer;
        r = 0x1000;
    }
    ReportMountFailure(r);
    return Floppy::Failed;
}

void EmptyTrash() {
    // The file-operations program gets the whole job: neither the question nor the icon update
    // below happens in that case.
    if (gHaveFops) {
        LaunchWords({"rid-ivod", "--clean"}, true);
        return;
    }
    if (!ConfirmDelete(false)) return;
    ZorTrash::cleanAll();
    gDesktop.UpdateTrashIcon();
}

void ReportFailure(const std::string& path) {
    char text[4200];
    std::snprintf(text, sizeof text, "Failed with '%s'. Check permission", path.c_str());
    ShowErrorDialog(text);
}

void Forget(Icon* icon, IconMenu* menu) {
    // The menu's pointer is cleared before the icon is deleted, so that an open menu isn't left
    // pointing at a destroyed icon.
    if (menu && menu->icon == icon) menu->icon = nullptr;
    gDesktop.DeleteIcon(icon, icon->GetMenuItem());
}

}  // namespace

// Works in two stages. The loop filters the icons and, without the file-operations program, does
// each file at once; with it, the loop only collects paths for the single call at the end. An icon
// that is skipped, declined or failed doesn't stop the others.
void TransferIcons(int function, const std::vector<Icon*>& targets, bool shift, IconMenu* menu) {
    const bool floppy = function == ZORWM_ICON_SEND_TO_FLOPPY;
    // Mounting returns here too: nothing has been done yet, and the call is repeated when mount
    // ends.
    if (floppy && PrepareFloppy(function, targets, shift) != Floppy::Ready) return;
    const std::string dest = Destination(function);
    std::vector<std::string> paths;
    bool unmount = floppy;
    for (Icon* icon : targets) {
        // Deleting or trashing the trash icon empties the trash; the icon itself stays.
        if ((function == ZORWM_DELETE_ICON || function == ZORWM_ICON_SEND_TO_TRASH) &&
            icon == gTrashIcon) {
            EmptyTrash();
            continue;
        }
        // Icons of this kind can be deleted or trashed, but not copied or moved to a folder.
        if (icon->kind == kIconFunction && function != ZORWM_DELETE_ICON &&
            function != ZORWM_ICON_SEND_TO_TRASH)
            continue;
        MenuItem* r = icon->GetMenuItem();
        if (!r || !r->desktopFile || !*r->desktopFile) continue;
        char sourceBuf[4096];
        if (!IconSourcePath(r->desktopFile, sourceBuf, sizeof sourceBuf)) continue;
        const std::string source = sourceBuf;
        // No question is asked here and no icon is forgotten for files that are handed over.
        if (gHaveFops) {
            paths.push_back(source);
            continue;
        }
        // A source "/home/u/a.txt" sent to "/mnt/floppy" gets the target "/mnt/floppy/a.txt".
        const std::string target = dest + "/" + LastComponent(source);
        if (function != ZORWM_DELETE_ICON && function != ZORWM_ICON_SEND_TO_TRASH) {
            // The normal pointer is shown while the question waits for an answer, and the busy one
            // returns for the work.
            SetRootCursor(kArrowCursor);
            const bool go = ConfirmOverwrite(target.c_str());
            SetRootCursor(kBusyCursor);
            if (!go) continue;
        }
        if (function == ZORWM_DELETE_ICON) {
            if (!ConfirmDelete(false)) continue;
            RemoveTreeNoFollow(source);
            // Success is judged by whether the source is gone. If anything is left, its icon stays
            // on the desktop.
            if (Exists(source)) {
                ReportFailure(source);
                continue;
            }
        } else if (function == ZORWM_ICON_SEND_TO_TRASH) {
            if (!ConfirmDelete(true)) continue;
            if (!ZorTrash::moveToTrash(source.c_str())) {
                LogMessage("Can't move '%s' to trash!", source.c_str());
                ReportFailure(source);
                continue;
            }
            gDesktop.UpdateTrashIcon();
        } else {
            bool ok = shift ? MoveNoFollow(source, target) : CopyTreeNoFollow(source, target);
            if (!ok && shift) LogMessage("Can't rename '%s' '%s'!", source.c_str(), target.c_str());
            if (!Exists(target)) {
                ReportFailure(target);
                continue;
            }
            // A copy leaves the source where it was, so its icon stays too.
            if (floppy || !shift) continue;
        }
        Forget(icon, menu);
    }
    // Without this test for collected paths, the program would be started with no files when every
    // icon was skipped.
    if (gHaveFops && !paths.empty()) {
        std::vector<std::string> words{"rid-ivod"};
        if (function == ZORWM_DELETE_ICON) {
            words.push_back("--remove");
        } else if (function == ZORWM_ICON_SEND_TO_TRASH) {
            words.push_back("--trash");
        } else if (function == ZORWM_ICON_SEND_TO_FOLDER) {
            // This function passes "-s" and no destination, unlike the other copies and moves.
            words.push_back("-s");
            words.push_back(shift ? "--move" : "--copy");
        } else {
            words.push_back(shift ? "--move" : "--copy");
        }
        words.insert(words.end(), paths.begin(), paths.end());
        // The destination goes last, after all the sources, with a slash to mark it as a folder:
        // "rid-ivod --copy /home/u/a /home/u/docs/".
        if (function != ZORWM_DELETE_ICON && function != ZORWM_ICON_SEND_TO_TRASH &&
            function != ZORWM_ICON_SEND_TO_FOLDER)
            words.push_back(dest + "/");
        LaunchWords(words, true);
        // After the handover this function leaves the floppy mounted, as the files are now the
        // program's work. If no path was collected, the umount below still runs.
        unmount = false;
    }
    // The floppy is unmounted once, after the last file went to it.
    if (unmount) LaunchWords({"umount", kFloppyDevice}, false);
}
