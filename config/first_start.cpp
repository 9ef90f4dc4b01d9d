#include "config/first_start.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/load_config.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/launch_helpers.h"
#include "core/log.h"
#include "core/regular_file.h"
#include "core/spawn.h"
#include "services/clipboard_manager.h"
#include "services/network_home.h"
#include "zorcore/dirs.h"
#include "zorcore/paths.h"
#include "zorcore/xdg_base.h"

char* gHomeDir = nullptr;
char* gUserConfigDir = nullptr;
char* gXdgConfigHome = nullptr;
char* gXdgDataHome = nullptr;
bool gThemeFileRestored = false;
void (*gFirstDesktopFolderHook)() = nullptr;

namespace {

using Args = std::vector<std::string>;

const char kCp[] = "/bin/cp";
const char kTouch[] = "/bin/touch";
const char kXdgUserDirsUpdate[] = "/usr/bin/xdg-user-dirs-update";
const char kFirstStartScript[] = "vez-ididi-zozur.sh";
const char kBackup[] = ".zorbackup";

// A current theme file below this size is taken as damaged.
constexpr off_t kMinThemeSize = 500;

void SetText(char** global, const std::string& value) {
    delete[] * global;
    *global = new char[value.size() + 1];
    std::memcpy(*global, value.c_str(), value.size() + 1);
}

std::string Dir(int number) {
    const char* d = GetZorDir(number);
    return d ? d : "";
}

const char* Suffix() { return gConfigSuffix ? gConfigSuffix : ""; }

// Something (file, folder, or what a link points to) is at the path.
bool PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

pid_t Spawn(const Args& args, int stdoutFd = -1) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return SpawnProgram(argv.data(), -1, stdoutFd);
}

int WaitFor(pid_t pid) {
    int status = -1;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Runs the program (args[0], a full path) with each argument as it is, no
// shell, and waits for it: true when it ended with 0. The child reaper does
// not run yet, so the program's status is collected here.
bool Run(const Args& args) {
    pid_t pid = Spawn(args);
    if (pid < 0) return false;
    int status = WaitFor(pid);
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Copies that touch files and folders of their own run side by side while
// one of these is in scope; its end waits for all of them.
std::vector<pid_t>* gSideBySide = nullptr;

class SideBySide {
public:
    SideBySide() { gSideBySide = &started_; }
    ~SideBySide() {
        gSideBySide = nullptr;
        for (pid_t pid : started_) WaitFor(pid);
    }
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

private:
    std::vector<pid_t> started_;
};

// Run, or only started when copies run side by side.
void RunOrStart(const Args& args) {
    if (!gSideBySide) {
        Run(args);
        return;
    }
    pid_t pid = Spawn(args);
    if (pid > 0) gSideBySide->push_back(pid);
}

bool Copy(const std::string& from, const std::string& to) {
    return Run({kCp, "-f", "--", from, to});
}

// A copy of one file that nothing else writes.
void CopyApart(const std::string& from, const std::string& to) {
    RunOrStart({kCp, "-f", "--", from, to});
}

void Touch(const std::string& path) { Run({kTouch, "--", path}); }

// Copies the sources into the folder (which must exist); options such as
// "-r" and "-u" go before.
void CopyInto(const Args& options, const std::vector<std::string>& sources,
              const std::string& folder) {
    if (sources.empty()) return;
    Args args = {kCp, "-f"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-t");
    args.push_back(folder);
    args.push_back("--");
    args.insert(args.end(), sources.begin(), sources.end());
    RunOrStart(args);
}

// The entries of the folder whose names do not begin with '.', sorted, as
// full paths.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') out.push_back(folder + "/" + e->d_name);
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// True when the first line of the file (at most limit characters) says
// the file replaces older user copies.
bool MarkedForUpdate(const std::string& path, int limit) {
    FILE* f = OpenRegularFile(path.c_str(), kMaxSettingsFileBytes, "settings file");
    if (!f) return false;
    std::vector<char> line(static_cast<size_t>(limit) + 1);
    bool marked = std::fgets(line.data(), limit + 1, f) && std::strstr(line.data(), ";update");
    std::fclose(f);
    return marked;
}

bool Older(const struct stat& a, const struct stat& b) {
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec < b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

// The user's copy is older than the system's and the system's is marked for
// update.
bool NeedsUpdate(const std::string& user, const std::string& system, int limit) {
    struct stat u, s;
    if (stat(user.c_str(), &u) != 0 || stat(system.c_str(), &s) != 0) return false;
    return Older(u, s) && MarkedForUpdate(system, limit);
}

// Keeps the user's copy beside it, replaces it by the system's and marks it
// as new so that it is not replaced again. Each step runs even when the one
// before failed.
void UpdateUserFile(const std::string& user, const std::string& system, int limit) {
    if (!NeedsUpdate(user, system, limit)) return;
    Copy(user, user + kBackup);
    Copy(system, user);
    Touch(user);
}

// The mount table writes blanks and other odd bytes of a path as \ooo.
std::string UnescapeMountLine(const char* line) {
    std::string out;
    for (const char* p = line; *p; ++p) {
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' &&
            p[3] >= '0' && p[3] <= '7') {
            out += static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
            p += 3;
        } else {
            out += *p;
        }
    }
    return out;
}

// A home on a network share (CIFS) is checked at intervals when the session
// asks for it: the mounted file systems are read from the kernel's table.
void SetNetworkHomeCheck(const std::string& home) {
    if (home.empty() || !std::getenv("NDX_DOMAIN")) return;
    const char* interval = std::getenv("ZOR_CHECK_CIFS_HOME_INTERVAL");
    if (!interval) return;
    FILE* f = std::fopen("/proc/self/mounts", "r");
    if (!f) return;
    size_t matched = 0;
    char line[4096];
    while (matched <= 4096 && std::fgets(line, sizeof line, f)) {
        std::string entry = UnescapeMountLine(line);
        if (entry.find(home) != std::string::npos && entry.find("cifs") != std::string::npos)
            matched += entry.size();
    }
    std::fclose(f);
    if (matched <= 1) return;
    gCifsCheckInterval = std::atoi(interval);
    if (const char* timeout = std::getenv("ZOR_CHECK_CIFS_HOME_TIMEOUT"))
        gCifsCheckTimeout = std::atoi(timeout);
}

// The platform's first-start script, its output read through a pipe.
struct FirstStartScript {
    pid_t pid = -1;
    FILE* out = nullptr;
};

void ForgetScript(pid_t, int, void*) {}

// Closes the pipe. A script that has ended is collected at once; one that
// runs on is left to the child reaper, so that it delays nothing.
void CloseScript(FirstStartScript& script, bool wait) {
    if (script.out) std::fclose(script.out);
    script.out = nullptr;
    if (script.pid <= 0) return;
    if (wait) {
        WaitFor(script.pid);
    } else {
        int status = 0;
        pid_t done;
        while ((done = waitpid(script.pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (done == 0) WatchChild(script.pid, ForgetScript, nullptr);
    }
    script.pid = -1;
}

// The script installed beside dar-od, else the one on the search path.
bool FindFirstStartScript(char* path, size_t size) {
    const char* bin = GetZorBinDir();
    if (bin && *bin) {
        std::string own = std::string(bin) + "/" + kFirstStartScript;
        struct stat st;
        if (own.size() < size && stat(own.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(own.c_str(), X_OK) == 0) {
            std::memcpy(path, own.c_str(), own.size() + 1);
            return true;
        }
    }
    return FindFileInPATH(kFirstStartScript, path, size);
}

// Runs the script when it is found. False when it answered "discontinued":
// the preparation ends.
bool RunFirstStartScript(FirstStartScript& script) {
    char path[4096];
    if (!FindFirstStartScript(path, sizeof path)) return true;
    LogMessage("the first start helper-script %s started...", path);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return true;
    script.pid = Spawn({path}, fds[1]);
    close(fds[1]);
    if (script.pid < 0) {
        close(fds[0]);
        return true;  // as if there were no script
    }
    script.out = fdopen(fds[0], "r");
    if (!script.out) {
        close(fds[0]);
        CloseScript(script, false);
        return true;
    }
    char line[8192];
    while (std::fgets(line, sizeof line, script.out)) {
        if (std::strncmp(line, "discontinued", 12) == 0) {
            CloseScript(script, true);
            return false;
        }
        if (std::strncmp(line, "continue", 8) == 0) return true;  // it runs on
    }
    CloseScript(script, true);
    return true;
}

void FirstStartSetup(const std::string& system, const std::string& config) {
    MakeDirectory(config.c_str(), nullptr, 0700);
    std::string userDirs = std::string(gXdgConfigHome) + "/user-dirs.dirs";
    if (!PathExists(userDirs) && access(kXdgUserDirsUpdate, X_OK) == 0) {
        Run({kXdgUserDirsUpdate});
    }
    LogMessage("The first start in progress...");
    std::string shared = system + "/config";
    if (ZorIsDir(shared)) {
        MakeDirectory(gXdgConfigHome, nullptr, 0700);
        CopyInto({"-r"}, Entries(shared), gXdgConfigHome);
    }
}

// The rc files of the system folder: those ending in "rc", and those with
// "rc." in their names. The main rc files ("<locale>.rar-orud<suffix>")
// match neither but are the first a new user needs, so they go with the
// first group.
void CopyRcFiles(const std::string& system, const std::string& config) {
    std::vector<std::string> endRc, withRcDot;
    for (const std::string& p : Entries(system)) {
        if (!ZorIsFile(p)) continue;
        std::string n = p.substr(p.rfind('/') + 1);
        bool rc = n.size() >= 2 && n.compare(n.size() - 2, 2, "rc") == 0;
        if (rc || n.find(".rar-orud") != std::string::npos)
            endRc.push_back(p);
        else if (n.find("rc.") != std::string::npos)
            withRcDot.push_back(p);
    }
    CopyInto({"-u"}, endRc, config);
    CopyInto({"-u"}, withRcDot, config);
}

// The locale whose main rc file the reader will take: the first along its
// fallbacks that the user or the system has; the current one when none has.
std::string MainRcLocale(const std::string& system, const std::string& config) {
    std::string locale = gLocaleName;
    for (int step = 0; step < 4; ++step) {
        const std::string name = "/" + locale + ".rar-orud" + Suffix();
        if (PathExists(config + name) || PathExists(system + name)) return locale;
        const char* next = NextMainRcLocale(locale.c_str());
        if (!next) break;
        locale = next;
    }
    return gLocaleName;
}

void RefreshRcFiles(const std::string& system, const std::string& config) {
    const std::string locale = MainRcLocale(system, config);
    std::string name = "/" + locale + ".rar-orud" + Suffix();
    std::string u = config + name, s = system + name;
    struct stat st;
    if (stat(u.c_str(), &st) != 0 || st.st_size == 0) {
        if (PathExists(s) || gFirstStart) CopyRcFiles(system, config);
        return;
    }
    UpdateUserFile(u, s, 254);
    std::string misc = "/" + locale + ".miscrc" + Suffix();
    UpdateUserFile(config + misc, system + misc, 255);
}

// The file's last well-formed WallPaper line (a quoted value of printable
// characters), "" when it has none.
std::string WallPaperLine(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return "";
    std::string found;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        std::string l = line;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        const std::string key = "WallPaper = \"";
        if (l.compare(0, key.size(), key) != 0 || l.size() < key.size() + 2 || l.back() != '"')
            continue;
        const std::string value = l.substr(key.size(), l.size() - key.size() - 1);
        if (std::all_of(value.begin(), value.end(), [](char ch) {
                return static_cast<unsigned char>(ch) >= 0x20 && ch != '"';
            }))
            found = l;
    }
    std::fclose(f);
    return found;
}

bool AppendLine(const std::string& path, const std::string& line) {
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    // A blank line first: the restored file may end without a newline.
    bool ok = std::fprintf(f, "\n%s\n", line.c_str()) > 0;
    return std::fclose(f) == 0 && ok;
}

// A user without a theme folder gets the system's: true when its copy was
// started.
bool StartThemeCopy(const std::string& system, const std::string& config) {
    if (PathExists(config + "/theme")) return false;
    CopyInto({"-r"}, {system + "/theme"}, config);
    return true;
}

// After the copy StartThemeCopy started (copied): the current theme file
// from the default, or an update from the system's; a lost or damaged
// current file restored.
void RefreshTheme(const std::string& system, const std::string& config, bool copied) {
    std::string userTheme = config + "/theme";
    std::string d = userTheme + "/default.themerc" + Suffix();
    std::string c = userTheme + "/current.themerc" + Suffix();
    std::string ds = system + "/theme/default.themerc" + Suffix();
    if (copied) {
        Copy(d, c);
    } else if (NeedsUpdate(d, ds, 255)) {
        Copy(d, d + kBackup);
        Copy(c, c + kBackup);
        Copy(ds, d);
        Copy(ds, c);
        Touch(d);
    }
    struct stat st;
    if (stat(c.c_str(), &st) == 0 && st.st_size >= kMinThemeSize) return;
    const std::string wallPaper = WallPaperLine(c);
    if (PathExists(d)) {
        LogMessage("%s is lost or has wrong size (corrupted?), restored now!", c.c_str());
        Copy(d, c);
    } else {
        Copy(ds, c);
        std::string themeDir = Dir(ZOR_DIR_THEME);
        if (!themeDir.empty()) CopyInto({}, {ds}, themeDir);
    }
    // The wallpaper lives in the current theme file: the one the damaged
    // file still names is kept, else it is chosen again.
    if (wallPaper.empty() || !AppendLine(c, wallPaper)) gThemeFileRestored = true;
}

void CopyShellFolders(const std::string& system, const std::string& config) {
    const struct {
        int number;
        const char* name;
    } folders[] = {{ZOR_DIR_STARTMENU, "startmenu"}, {ZOR_DIR_TOOLBAR, "toolbar"}};
    for (const auto& f : folders) {
        if (gFirstStart || !PathExists(Dir(f.number)))
            CopyInto({"-r", "-u"}, {system + "/" + f.name}, config);
    }
}

void CreateStandardFolders(const std::string& system, const std::string& home) {
    const struct {
        int number;
        const char* name;
    } folders[] = {{ZOR_DIR_DOCUMENTS, "Documents"}, {ZOR_DIR_VIDEOS, "Videos"},
                   {ZOR_DIR_MUSIC, "Music"},         {ZOR_DIR_PICTURES, "Pictures"},
                   {ZOR_DIR_SHARE, "Share"},         {ZOR_DIR_DOWNLOAD, "Download"},
                   {ZOR_DIR_TEMPLATES, "Templates"}};
    for (const auto& f : folders) {
        std::string dir = Dir(f.number);
        if (dir.empty()) continue;
        std::string from = system + "/" + f.name;
        if (!PathExists(dir)) {
            if (MakeDirectory(dir.c_str(), nullptr, 0700) != 0) continue;
            std::vector<std::string> sources = Entries(from);
            if (PathExists(from + "/.directory")) sources.push_back(from + "/.directory");
            CopyInto({"-r"}, sources, dir);
        } else if (dir != home && !PathExists(dir + "/.directory")) {
            CopyApart(from + "/.directory", dir + "/.directory");
        }
    }
}

}  // namespace

int PrepareUserConfig() {
    std::string home = Dir(ZOR_DIR_HOME);
    SetText(&gHomeDir, home);
    SetNetworkHomeCheck(home);

    std::string config = Dir(ZOR_DIR_CONFIG);
    SetText(&gUserConfigDir, config);
    const char* xdgConfig = std::getenv("XDG_CONFIG_HOME");
    SetText(&gXdgConfigHome, xdgConfig && *xdgConfig ? xdgConfig : home + "/.config");
    const char* xdgData = std::getenv("XDG_DATA_HOME");
    SetText(&gXdgDataHome, xdgData && *xdgData ? xdgData : home + "/.local/share");
    if (chdir(home.c_str()) != 0) LogMessage("Can't chdir(%s)", home.c_str());

    const std::string system = Dir(ZOR_DIR_SYSTEM);
    FirstStartScript script;
    const std::string mainRc = config + "/en.rar-orud";
    gFirstStart = config.empty() || !PathExists(config) || !PathExists(mainRc);
    if (gFirstStart) {
        LogMessage("the first start detected due to no '%s' or '%s'... checking for %s",
                   config.c_str(), mainRc.c_str(), kFirstStartScript);
        if (!RunFirstStartScript(script)) return 1;
        FirstStartSetup(system, config);
    }

    bool themeCopied = false;
    {
        // The copies of a first start go to folders of their own: they run
        // side by side, and all have ended before anything reads them.
        SideBySide copies;
        RefreshRcFiles(system, config);
        themeCopied = StartThemeCopy(system, config);

        CreateClipboardFile();
        if (gFirstDesktopFolderHook) gFirstDesktopFolderHook();

        CopyShellFolders(system, config);
        CreateStandardFolders(system, home);

        std::string trash = Dir(ZOR_DIR_TRASH);
        if (!trash.empty()) {
            MakeDirectory(trash.c_str(), nullptr, 0700);
            if (!PathExists(trash + "/.directory"))
                CopyApart(system + "/trash.directory", trash + "/.directory");
        }
    }
    RefreshTheme(system, config, themeCopied);
    std::string run = Dir(ZOR_DIR_RUN);
    if (!run.empty()) MakeDirectory(run.c_str(), nullptr, 0700);
    if (!home.empty() && !PathExists(home + "/.directory"))
        Copy(system + "/home.directory", home + "/.directory");

    CloseScript(script, false);
    return 1;
}
