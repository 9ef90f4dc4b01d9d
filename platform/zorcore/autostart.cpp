// XDG autostart folders and entries.
#include <errno.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"
#include "zorcore/strings.h"
#include "zorcore/xdg_base.h"

namespace {

std::vector<std::string> SystemAutostartDirs() {
    std::vector<std::string> v;
    for (const auto& d : ZorConfigDirs()) v.push_back(d + "/autostart");
    return v;
}

std::string BaseName(const char* p) {
    const char* s = std::strrchr(p, '/');
    return s ? s + 1 : p;
}

// The file that decides about an autostart name: the user's, else the
// most important system one.
std::string DecidingFile(const char* nameOrPath) {
    std::string name = BaseName(nameOrPath);
    if (name.empty()) return "";
    const char* user = autostartDir();
    if (user && ZorIsFile(std::string(user) + "/" + name)) return std::string(user) + "/" + name;
    for (const auto& d : SystemAutostartDirs())
        if (ZorIsFile(d + "/" + name)) return d + "/" + name;
    if (std::strchr(nameOrPath, '/') && ZorIsFile(nameOrPath)) return nameOrPath;
    return "";
}

}  // namespace

const char* autostartDir() { return GetZorDir(ZOR_DIR_AUTOSTART); }

bool autostartDirs(List<char>* out) {
    if (!out) return false;
    std::vector<std::string> sys = SystemAutostartDirs();
    // Least important first, so that a later folder's entry replaces an earlier one's.
    // Only folders that exist: a missing one has nothing to start.
    for (auto it = sys.rbegin(); it != sys.rend(); ++it)
        if (ZorIsDir(*it)) out->InsertTail(ZorStrDup(it->c_str()));
    if (const char* user = autostartDir())
        if (ZorIsDir(user)) out->InsertTail(ZorStrDup(user));
    return out->count > 0;
}

int autostartEnabled(const char* nameOrPath) {
    if (!nameOrPath || !*nameOrPath) return -1;
    std::string file = DecidingFile(nameOrPath);
    if (file.empty()) return -1;
    ZorDesktopEntry e(file.c_str());
    if (!e.isLoaded()) return 0;
    if (e.getHidden() || !e.isDisplayable()) return 0;
    const char* gnome = e.getValue("X-GNOME-Autostart-enabled");
    if (gnome && !std::strcmp(gnome, "false")) return 0;
    return 1;
}

bool enableAutostart(const char* nameOrPath, bool enable) {
    if (!nameOrPath || !*nameOrPath) return false;
    const char* user = autostartDir();
    std::string name = BaseName(nameOrPath);
    if (!user || name.empty()) return false;
    std::string source = DecidingFile(nameOrPath);
    if (source.empty()) return !enable;  // nothing to start is as good as disabled
    ZorDesktopEntry e(source.c_str());
    if (!e.isLoaded()) return false;
    std::string target = std::string(user) + "/" + name;
    if (!ZorMakeDirs(user, 0700)) return false;
    // The user's copy decides from now on; write it under the user's folder.
    ZorDesktopEntry copy(target.c_str());
    if (!copy.isLoaded()) {
        // Start from a copy of the system's file, as it is.
        std::string text;
        if (!ZorReadFile(source, text)) return false;
        if (!WriteFileAtomically(target, text, 0644)) return false;
        if (!copy.load()) return false;
    }
    copy.setHidden(!enable);
    if (enable) copy.setValue("X-GNOME-Autostart-enabled", nullptr);
    return copy.save();
}
