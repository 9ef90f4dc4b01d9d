#include "config/restore_rc_file.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/rc_include_path.h"
#include "config/rc_scanner.h"
#include "core/atomic_file.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/regular_file.h"
#include "zorcore.h"

namespace {

const char* Suffix() { return gConfigSuffix ? gConfigSuffix : ""; }

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The name itself is taken: a dangling link counts.
bool NameTaken(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string RealFolder(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// True when `path` lies below `folder` (both resolved); `relative` gets the
// rest of the path.
bool IsBelow(const std::string& path, const char* folder, std::string* relative) {
    if (!folder || !*folder) return false;
    size_t slash = path.rfind('/');
    std::string dir = RealFolder(slash == 0 ? "/" : path.substr(0, slash));
    std::string root = RealFolder(folder);
    if (dir.empty() || root.empty()) return false;
    std::string full = dir + path.substr(slash);
    if (full.compare(0, root.size() + 1, root + "/") != 0) return false;
    if (relative) *relative = full.substr(root.size() + 1);
    return true;
}

// The contents of a file; "" when it can't be read.
bool ReadWholeFile(const std::string& path, std::string* out) {
    return ReadRegularFile(path.c_str(), kMaxSettingsFileBytes, out, "settings file");
}
std::string ReadWholeFile(const std::string& path) {
    std::string text;
    return ReadWholeFile(path, &text) ? text : std::string();
}

// Copies src over dst through a temporary file and a rename; an existing
// dst is first kept as dst + ".broken" when `keepOld` is set.
bool CopyFile(const std::string& src, const std::string& dst, bool keepOld) {
    if (!IsRegularFile(src)) return false;
    std::string text;
    if (!ReadWholeFile(src, &text)) return false;
    if (keepOld && NameTaken(dst)) {
        // Already the copy (an earlier restore made it): replacing the
        // backup with it would lose the user's own file kept there.
        std::string old;
        if (IsRegularFile(dst) && ReadWholeFile(dst, &old) && old == text) return true;
        std::string backup = dst + ".broken";
        // A hard link keeps the old file under its backup name while the
        // rename of the new copy replaces the original atomically.
        unlink(backup.c_str());
        if (link(dst.c_str(), backup.c_str()) != 0 && rename(dst.c_str(), backup.c_str()) != 0)
            return false;
    }
    return WriteFileAtomically(dst, text);
}

// Every file named `base` below `folder`, in a stable order (sorted names,
// depth first).
void FindByName(const std::string& folder, const std::string& base, int depth,
                std::vector<std::string>* found) {
    if (depth > 16) return;
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string p = folder + "/" + n;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            FindByName(p, base, depth + 1, found);
        else if (n == base && IsRegularFile(p))
            found->push_back(p);
    }
}

// The system copy of a user file: the same place below the system folder,
// else the last file of that name found below it.
std::string SystemCounterpart(const std::string& relative, const std::string& base) {
    const char* system = GetZorDir(ZOR_DIR_SYSTEM);
    if (!system || !*system) return {};
    std::string same = std::string(system) + "/" + relative;
    if (IsRegularFile(same)) return same;
    std::vector<std::string> found;
    FindByName(system, base, 0, &found);
    return found.empty() ? std::string() : found.back();
}

// The path with a leading "~" or "$VAR" expanded; "" when it has none.
std::string Expanded(const char* path) {
    char* expanded = path ? ExtractPathName(path) : nullptr;
    std::string full = expanded ? expanded : "";
    delete[] expanded;
    return full;
}

}  // namespace

bool RestoreRcFile(const char* path) {
    std::string full = Expanded(path);
    size_t slash = full.rfind('/');
    if (slash == std::string::npos) return false;
    std::string base = full.substr(slash + 1);

    // Only the user's own configuration files are replaced: a file included
    // from elsewhere is not ours to overwrite.
    std::string relative;
    if (!IsBelow(full, GetZorDir(ZOR_DIR_CONFIG), &relative)) {
        LogMessage("%s is not a file of the user's configuration, not restored", full.c_str());
        return false;
    }
    std::string source;
    if (base.compare(0, 15, "current.themerc") == 0) {
        const char* config = GetZorDir(ZOR_DIR_CONFIG);
        source = std::string(config) + "/theme/default.themerc" + Suffix();
        full = std::string(config) + "/theme/current.themerc" + Suffix();
        if (!IsRegularFile(source)) source.clear();
    } else {
        source = SystemCounterpart(relative, base);
    }
    if (source.empty()) {
        LogMessage("No system copy of %s, not restored", full.c_str());
        return false;
    }
    // A file that already equals its system copy is not what is damaged
    // (the parse error lies in a file it includes): restoring it again
    // would only restart into the same error.
    if (ReadWholeFile(full) == ReadWholeFile(source)) {
        LogMessage("%s equals its system copy, not restored", full.c_str());
        return false;
    }
    if (!CopyFile(source, full, true)) return false;
    LogMessage("%s kept as %s.broken", full.c_str(), full.c_str());
    return IsRegularFile(full);
}

bool RestoreAllRcFiles() {
    const char* system = GetZorDir(ZOR_DIR_SYSTEM);
    const char* config = GetZorDir(ZOR_DIR_CONFIG);
    if (!system || !config || !*system || !*config) return false;
    mkdir(config, 0700);
    bool ok = true;
    auto copyMatching = [&](const std::string& from, const std::string& to, bool all) {
        DIR* d = opendir(from.c_str());
        if (!d) return false;
        std::vector<std::string> names;
        while (struct dirent* e = readdir(d)) names.push_back(e->d_name);
        closedir(d);
        for (const std::string& n : names) {
            // The current theme file is made from the default one below;
            // copying it here would overwrite the backup of the user's.
            if (n[0] == '.' || (all && n.compare(0, 15, "current.themerc") == 0)) continue;
            bool rc = n.size() >= 2 && n.compare(n.size() - 2, 2, "rc") == 0;
            bool rcDot = n.find("rc.") != std::string::npos;
            // The main rc files ("<locale>.rar-orud<suffix>") match neither
            // pattern but are the first to need restoring.
            bool mainRc = n.find(".rar-orud") != std::string::npos;
            if ((all || rc || rcDot || mainRc) && IsRegularFile(from + "/" + n))
                ok = CopyFile(from + "/" + n, to + "/" + n, true) && ok;
        }
        return true;
    };
    copyMatching(system, config, false);
    std::string themeTo = std::string(config) + "/theme";
    mkdir(themeTo.c_str(), 0700);
    copyMatching(std::string(system) + "/theme", themeTo, true);
    ok = CopyFile(themeTo + "/default.themerc" + Suffix(), themeTo + "/current.themerc" + Suffix(),
                  true) &&
         ok;
    return ok;
}

bool SetAsideBrokenRcFile(const char* path) {
    std::string full = Expanded(path);
    size_t slash = full.rfind('/');
    std::string relative;
    if (slash == std::string::npos || !IsRegularFile(full) ||
        !IsBelow(full, GetZorDir(ZOR_DIR_CONFIG), &relative))
        return false;
    std::string base = full.substr(slash + 1);
    if (base.compare(0, 15, "current.themerc") == 0 || !SystemCounterpart(relative, base).empty())
        return false;
    std::string aside = full + ".broken";
    if (rename(full.c_str(), aside.c_str()) != 0) return false;
    LogMessage("%s has no system copy: moved aside as %s", full.c_str(), aside.c_str());
    return true;
}

bool RepairConfigAfterParseError() {
    std::string failed = gRcCurrentFile;
    LogMessage("Zor settings file %s parse error.", failed.c_str());
    // An included file from outside the user's configuration is none of
    // the user's files: it is left out from now on and those are kept.
    std::string outside = Expanded(failed.c_str());
    if (failed != gRcOuterFile && !outside.empty() &&
        !IsBelow(outside, GetZorDir(ZOR_DIR_CONFIG), nullptr)) {
        RcSkipInclude(outside.c_str());
        LogMessage(
            "%s is not a file of the user's configuration: include skipped, settings files kept",
            outside.c_str());
        return true;
    }
    if (RestoreRcFile(failed.c_str())) {
        LogMessage("File %s restored", failed.c_str());
        return true;
    }
    // A user file without a system copy: without it the next start reads
    // the file that comes after it (the language's, then the system's).
    if (SetAsideBrokenRcFile(failed.c_str())) return true;
    // Restoring every file also takes out an include of a file from
    // elsewhere, which is not ours to change.
    if (RestoreAllRcFiles()) {
        LogMessage("Cant restore %s. All settings files restored", failed.c_str());
        return true;
    }
    std::string full = Expanded(failed.c_str());
    if (full.empty() || !IsBelow(full, GetZorDir(ZOR_DIR_CONFIG), nullptr)) {
        // Starting again with the configuration would meet the same error.
        LogMessage("%s is not a file of the user's configuration: restart without configuration",
                   failed.c_str());
        return false;
    }
    LogMessage("Cant restore %s. All settings files restored", failed.c_str());
    return true;
}
