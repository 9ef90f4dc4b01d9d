// The folder layout behind the folder numbers: the system tree, the private
// run folder, ~/.zor and the XDG user folders.
#include "zorcore/dirs.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "build_config.h"
#include "zorcore/platform_log.h"
#include "zorcore/xdg_base.h"

namespace {

std::string gDirCache[ZOR_DIR_COUNT];
bool gDirCached[ZOR_DIR_COUNT];
std::string gBinDir;
bool gBinDirCached = false;

const char* EnvOrNull(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

std::string StripSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string HomeDir() { return ZorHome(); }
std::string ConfigHome() { return ZorConfigHome(); }
std::string DataHome() { return ZorDataHome(); }

// Reads one XDG_<key>_DIR entry of user-dirs.dirs: lines of the form
// XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path in quotes.
bool ReadUserDirsEntry(const char* key, std::string& out) {
    std::string file = ConfigHome() + "/user-dirs.dirs";
    FILE* f = ZorOpenRegularFile(file, 1 << 20, nullptr);
    if (!f) return false;
    std::string name = std::string("XDG_") + key + "_DIR=";
    char line[4096];
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (std::strncmp(p, name.c_str(), name.size()) != 0) continue;
        p += name.size();
        if (*p != '"') continue;
        ++p;
        std::string value;
        bool closed = false;
        for (; *p; ++p) {
            if (*p == '\\' && p[1]) {
                value += *++p;
            } else if (*p == '"') {
                closed = true;
                break;
            } else {
                value += *p;
            }
        }
        if (!closed) continue;
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            value = HomeDir() + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;  // only $HOME-relative or absolute paths are allowed
        }
        out = StripSlashes(value);
        found = true;  // the last entry wins, as with the shell
    }
    std::fclose(f);
    return found;
}

std::string UserDir(const char* key, const char* fallbackName) {
    std::string v;
    if (ReadUserDirsEntry(key, v)) return v;
    return HomeDir() + "/" + fallbackName;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of the running program, "" when the kernel does not say.
std::string ExecutableDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An installed tree is found from the program's own place, so that any
// install prefix works: <bin>/../share/dar-od beside <bin>/dar-od. The
// configured paths are the fallback (a program run from the build tree).
std::string SystemDir() {
    if (const char* v = EnvOrNull("ZOR_SYSTEM_DIR")) return StripSlashes(v);
    std::string bin = ExecutableDir();
    if (!bin.empty() && bin != "/") {
        std::string share = bin.substr(0, bin.rfind('/')) + "/share/dar-od";
        if (IsDirectory(share) && access((share + "/en.rar-orud").c_str(), R_OK) == 0) return share;
    }
    return DAROD_DATADIR;
}

// dar-od's programs are installed together: the folder of the running one
// when dar-od itself is there.
std::string BinDir() {
    if (const char* v = EnvOrNull("ZOR_BIN_DIR")) return StripSlashes(v);
    std::string bin = ExecutableDir();
    if (!bin.empty() && access((bin + "/dar-od").c_str(), X_OK) == 0) return bin;
    return DAROD_BINDIR;
}

std::string ConfigDir() { return HomeDir() + "/.zor"; }

// A private folder that nobody else can have prepared: used when the usual
// run folder is refused.
std::string FreshPrivateDir() {
    char tmpl[256];
    std::snprintf(tmpl, sizeof tmpl, "/tmp/dar-od-%u-XXXXXX", (unsigned)getuid());
    if (mkdtemp(tmpl)) return tmpl;
    ZorLog("can't create a private run folder %s: %s", tmpl, std::strerror(errno));
    return "";
}

// The run folder: under XDG_RUNTIME_DIR when set, else (or when that one is
// missing or refused) /tmp/dar-od-<uid>; both are places that dar-od and
// its companion programs find alike. Only when both are refused a fresh
// private folder is made.
std::string RunDir() {
    char tmpDir[64];
    std::snprintf(tmpDir, sizeof tmpDir, "/tmp/dar-od-%u", (unsigned)getuid());
    if (const char* rt = EnvOrNull("XDG_RUNTIME_DIR")) {
        std::string dir = StripSlashes(rt) + "/dar-od";
        if (ZorEnsurePrivateDir(dir.c_str())) return dir;
    }
    if (ZorEnsurePrivateDir(tmpDir)) return tmpDir;
    return FreshPrivateDir();
}

std::string ComputeDir(int n) {
    switch (n) {
        case ZOR_DIR_SYSTEM:
            return SystemDir();
        case ZOR_DIR_RUN:
            return RunDir();
        case ZOR_DIR_CONFIG:
            return ConfigDir();
        case ZOR_DIR_THEME:
            return ConfigDir() + "/theme";
        case ZOR_DIR_STARTMENU:
            return ConfigDir() + "/startmenu";
        case ZOR_DIR_DESKTOP:
            return UserDir("DESKTOP", "Desktop");
        case ZOR_DIR_DOCUMENTS:
            return UserDir("DOCUMENTS", "Documents");
        case ZOR_DIR_TRASH:
            return DataHome() + "/Trash/files";
        case ZOR_DIR_DECOR_DATA:
            return DataHome() + "/dar-od";
        case ZOR_DIR_SOUNDS:
            return SystemDir() + "/sounds";
        case ZOR_DIR_IMAGES:
            return SystemDir() + "/images";
        case ZOR_DIR_KEYMAPS:
            return SystemDir() + "/keymaps";
        case ZOR_DIR_TOOLBAR:
            return ConfigDir() + "/toolbar";
        case ZOR_DIR_HOME:
            return HomeDir();
        case ZOR_DIR_VIDEOS:
            return UserDir("VIDEOS", "Videos");
        case ZOR_DIR_MUSIC:
            return UserDir("MUSIC", "Music");
        case ZOR_DIR_PICTURES:
            return UserDir("PICTURES", "Pictures");
        case ZOR_DIR_DOWNLOAD:
            return UserDir("DOWNLOAD", "Downloads");
        case ZOR_DIR_SHARE:
            return UserDir("PUBLICSHARE", "Public");
        case ZOR_DIR_TEMPLATES:
            return UserDir("TEMPLATES", "Templates");
        case ZOR_DIR_AUTOSTART:
            return ConfigHome() + "/autostart";
        case ZOR_DIR_DECORATIONS:
            return ConfigDir() + "/decorations";
        default:
            return "";
    }
}

}  // namespace

bool ZorEnsurePrivateDir(const char* path) {
    if (!path || !*path) return false;
    if (mkdir(path, 0700) != 0 && errno != EEXIST) {
        ZorLog("can't create the private folder %s: %s", path, std::strerror(errno));
        return false;
    }
    // Open without following a link, then judge what was opened.
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ZorLog("refusing the private folder %s: %s", path,
               errno == ELOOP || errno == ENOTDIR ? "not a real folder (symbolic link?)"
                                                  : std::strerror(errno));
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (ok && st.st_uid != geteuid()) {
        ZorLog("refusing the private folder %s: it belongs to uid %u", path, (unsigned)st.st_uid);
        ok = false;
    }
    if (ok && (st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
        ZorLog("refusing the private folder %s: can't make it private: %s", path,
               std::strerror(errno));
        ok = false;
    }
    close(fd);
    return ok;
}

const char* GetZorDir(int number) {
    if (number < 0 || number >= ZOR_DIR_COUNT) return nullptr;
    if (!gDirCached[number]) {
        gDirCache[number] = ComputeDir(number);
        gDirCached[number] = true;
    }
    if (gDirCache[number].empty() && number != ZOR_DIR_RUN) return nullptr;
    return gDirCache[number].c_str();
}

void ResetZorDirs() {
    for (int i = 0; i < ZOR_DIR_COUNT; ++i) {
        gDirCached[i] = false;
        gDirCache[i].clear();
    }
    gBinDirCached = false;
}

const char* GetZorBinDir() {
    if (!gBinDirCached) {
        gBinDir = BinDir();
        gBinDirCached = true;
    }
    return gBinDir.c_str();
}
