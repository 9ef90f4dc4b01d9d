// Icon positions of a desktop folder, kept in its ".directory" file in the
// INI form the desktop icon code reads ("X = 10" in "[IconPosition::name]").
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "zorcore/files.h"
#include "zorcore/platform_log.h"
#include "zorcore/xdg_base.h"

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

bool SaveDesktopItemPosition(const char* folder, const char* name, int x, int y) {
    if (!folder || !name || !*name || std::strpbrk(name, "/\n]")) return false;
    std::string path = std::string(folder) + "/.directory";
    int lockFd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (lockFd >= 0) zorLockFile(lockFd, true, true);
    std::vector<std::string> lines;
    // A missing file starts empty; one that exists but cannot be read is
    // left as it is rather than replaced by this one section.
    struct stat st;
    if (!ZorReadLines(path, lines) && lstat(path.c_str(), &st) == 0) {
        ZorLog("Can't read %s, position of %s not saved", path.c_str(), name);
        if (lockFd >= 0) {
            zorUnlockFile(lockFd);
            close(lockFd);
        }
        return false;
    }
    std::string section = "IconPosition::" + std::string(name);
    // Drop the old section with its keys, keep everything else in order.
    std::vector<std::string> out;
    bool inSection = false;
    for (const auto& l : lines) {
        std::string t = Trim(l);
        if (!t.empty() && t[0] == '[' && t.back() == ']')
            inSection = strcasecmp(t.substr(1, t.size() - 2).c_str(), section.c_str()) == 0;
        if (!inSection) out.push_back(l);
    }
    while (!out.empty() && Trim(out.back()).empty()) out.pop_back();
    std::string text;
    for (const auto& l : out) text += l + "\n";
    if (!text.empty()) text += "\n";
    text += "[" + section + "]\nX = " + std::to_string(x) + "\nY = " + std::to_string(y) + "\n";

    bool ok = WriteFileAtomically(path, text, 0644);
    if (!ok) ZorLog("Can't save %s", path.c_str());
    if (lockFd >= 0) {
        zorUnlockFile(lockFd);
        close(lockFd);
    }
    return ok;
}
