// Autostart programs: collected from the XDG autostart folders (system ones
// first, the user's last) while start-up runs, then started once.
#include "config/autostart_items.h"

#include <cstdio>
#include <cstring>

#include "config/first_start.h"
#include "config/folder_menu.h"
#include "config/named_menus.h"
#include "core/busy_state.h"
#include "core/command_line.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/log.h"
#include "zorcore/desktop_entry.h"

MenuItem* gAutostartItems = nullptr;

namespace {

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool Under(const char* path, const char* folder) {
    return folder && *folder && path && std::strstr(path, folder);
}

// Local while the other is not: the user's copy of a system entry.
bool LocalOver(const char* mine, const char* other) {
    // A path under the home folder beats one outside it; failing that, the same test is made with
    // gXdgConfigHome, which may lie outside home. An unset or empty folder never matches.
    if (Under(mine, gHomeDir) && !Under(other, gHomeDir)) return true;
    return Under(mine, gXdgConfigHome) && !Under(other, gXdgConfigHome);
}

bool HasEntry(const MenuItem* item) {
    const char* f = item->desktopFile;
    // The length must exceed the 8 characters of ".desktop", so a bare suffix does not count.
    size_t n = f ? std::strlen(f) : 0;
    return n > 8 && std::strcmp(f + n - 8, ".desktop") == 0;
}

// On a hit prev is the node before it, or null for the head, which is what Unlink needs to close
// the gap.
MenuItem* FindByFileName(const char* path, MenuItem** prev) {
    *prev = nullptr;
    for (MenuItem* m = gAutostartItems; m; *prev = m, m = m->next)
        if (m->desktopFile && !std::strcmp(BaseName(m->desktopFile), BaseName(path))) return m;
    return nullptr;
}

void Unlink(MenuItem* item, MenuItem* prev) {
    if (prev)
        prev->next = item->next;
    else
        gAutostartItems = item->next;
    item->next = nullptr;
    FreeMenuItemStrings(item);
    delete item;
}

bool Hidden(int code) { return code == -1 || code == -2; }

void Collect(const MenuItem* item) {
    const char* path = item->desktopFile ? item->desktopFile : "";
    MenuItem* prev = nullptr;
    MenuItem* found = FindByFileName(path, &prev);
    bool removed = false;
    if (found) {
        // Entries compete by file name alone, whatever their folders. A newcomer that does not
        // take precedence is not added; the stored entry is just read again and dropped if its
        // code is -1 or -2.
        if (!LocalOver(path, found->desktopFile)) {
            ZorDesktopEntry again(found->desktopFile);
            int code = 0;
            if (!again.isDisplayable(&code) && Hidden(code)) {
                // The message reads found's strings, so it must come before Unlink frees them.
                LogMessage(
                    "System autostart item is hidden (or not for zor) by local: %s %d - removed",
                    found->desktopFile, autostartEnabled(found->desktopFile));
                Unlink(found, prev);
            }
            return;
        }
        LogMessage("System autostart item is duplicated by local: %s %d - removed",
                   found->desktopFile, autostartEnabled(found->desktopFile));
        Unlink(found, prev);
        removed = true;
    }
    if (HasEntry(item)) {
        ZorDesktopEntry entry(path);
        int code = 0;
        entry.isDisplayable(&code);
        // A system entry of the same name is already unlinked here, so a user's hidden or invalid
        // copy leaves nothing to run under that name.
        if (!entry.isValid() || !entry.isSuitable() || Hidden(code)) {
            if (removed)
                std::fprintf(stderr, "dar-od: Local autostart elem is not valid: %s %d\n", path,
                             code);
            else
                LogMessage("Local autostart item %s ignored", path);
            return;
        }
    }
    MenuItem* copy = CopyMenuItem(item);
    // Added at the head, so entries collected as a, b, c are run as c, b, a.
    copy->next = gAutostartItems;
    gAutostartItems = copy;
    std::fprintf(stderr, "dar-od: Added to autostart: %s\n", path);
}

}  // namespace

MenuItem* CollectAutostartItem(MenuItem* item, const char* folderName) {
    if (!item) return nullptr;
    // Has to come before the check below, which may free the item; the list holds its own copy.
    if (!gStartupFinished && folderName && !std::strncmp(folderName, "autostart", 9)) Collect(item);
    if (item->desktopFile && std::strstr(item->desktopFile, "/autostart") && HasEntry(item)) {
        ZorDesktopEntry entry(item->desktopFile);
        // Decides about the menu, also after start-up, and is stricter than Collect: a failed
        // isDisplayable drops the item whatever its code.
        if (!entry.isValid() || !entry.isSuitable() || !entry.isDisplayable()) {
            FreeMenuItemStrings(item);
            delete item;
            return nullptr;
        }
    }
    return item;
}

int RunAutostartItems() {
    int started = 0;
    if (!gRestarted) {
        for (MenuItem* m = gAutostartItems; m; m = m->next) {
            if (!m->exec || !*m->exec) continue;
            std::fprintf(stderr, "dar-od: autostart item %s run %s\n", m->name ? m->name : "",
                         m->exec);
            pid_t pid = ExecCommand(m->exec, m->workDir, false, true);
            if (pid > 0) gLastLaunchPid = pid;
            ++started;
        }
    }
    // Reached after a restart too, when the loop was skipped.
    gAutostartItems = PruneMenuItems(gAutostartItems, 0);
    return started;
}
