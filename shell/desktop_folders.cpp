// Per-page desktop folders: H/Desktops/Desktop<n> for the pages 1 to 16,
// filled from the system templates and the applications of their
// categories, and the desktop folder as a link to the current page's.
#include "shell/desktop_folders.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/first_start.h"
#include "config/folder_loaders.h"
#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/exec_command.h"
#include "core/folder_reload.h"
#include "core/inotify_watch.h"
#include "core/launch_helpers.h"
#include "core/log.h"
#include "shell/desktop_icon_set.h"
#include "shell/desktop_refresh.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"
#include "zorcore/messages.h"
#include "zorcore/paths.h"
#include "zorcore/strings.h"
#include "zorcore/xdg_base.h"

namespace {

constexpr int kMaxPages = 16;

std::string Dir(int number) {
    const char* d = GetZorDir(number);
    return d ? d : "";
}

std::string Desktops() { return Dir(ZOR_DIR_HOME) + "/Desktops"; }
std::string PageFolder(int n) { return Desktops() + "/Desktop" + std::to_string(n); }
std::string Template(int n) {
    return Dir(ZOR_DIR_SYSTEM) + "/Desktops/Desktop" + std::to_string(n);
}

// Real path of p, or "" when it has none.
std::string Real(const std::string& p) {
    char out[PATH_MAX];
    return realpath(p.c_str(), out) ? out : "";
}

// The folders that copies still run into, by the copying child.
std::map<pid_t, std::string> gCopies;

// A copy into the folder the desktop shows brings its icons when it ends.
void OnCopyEnd(pid_t pid, int, void*) {
    auto it = gCopies.find(pid);
    if (it == gCopies.end()) return;
    const std::string folder = it->second;
    gCopies.erase(it);
    const std::string shown = Real(Dir(ZOR_DIR_DESKTOP));
    if (!shown.empty() && Real(folder) == shown) RefreshDesktopIcons(false);
}

// Runs a program with its arguments as they are (no shell) while dar-od
// goes on; the child reaper collects it. The pid, or 0.
pid_t Run(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const pid_t pid = ExecArgv(argv.data(), nullptr, true, false);
    return pid > 0 ? pid : 0;
}

// Runs the program on the folder and keeps it until the reaper reports it.
void RunOn(const std::vector<std::string>& args, const std::string& folder) {
    if (pid_t pid = Run(args)) {
        gCopies[pid] = folder;
        if (!WatchChild(pid, OnCopyEnd, nullptr)) gCopies.erase(pid);
    }
}

// One cp for the files; of two with the same name the later is taken.
void CopyInto(const std::vector<std::string>& files, const std::string& folder) {
    std::vector<std::string> args = {"/bin/cp", "-f", "-t", folder, "--"};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i].substr(files[i].rfind('/') + 1);
        bool later = false;
        for (size_t j = i + 1; j < files.size() && !later; ++j)
            later = files[j].substr(files[j].rfind('/') + 1) == name;
        if (!later) args.push_back(files[i]);
    }
    if (args.size() > 5) RunOn(args, folder);
}

std::vector<std::string> Names(const std::string& folder, bool withHidden) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (e->d_name[0] == '.' && !withHidden) continue;
        names.push_back(e->d_name);
    }
    closedir(d);
    return names;
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool IsDir(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// The application entries, read from the platform once and kept.
struct OwnedPaths {
    List<char> list;
    ~OwnedPaths() { FreeStringList(&list); }
};
List<char>& AppEntries() {
    static OwnedPaths entries;
    if (!entries.list.head) GetAllAppDesktopEntries(&entries.list);
    return entries.list;
}

bool SameContent(const std::string& a, const std::string& b) {
    std::string ta, tb;
    constexpr size_t kMax = 1 << 20;
    return ZorReadRegularFile(a, ta, kMax, nullptr) == 0 &&
           ZorReadRegularFile(b, tb, kMax, nullptr) == 0 && ta == tb;
}

// Adds the applications that the categories of the directory entry name.
void AddApplications(const std::string& directory, std::vector<std::string>* copies) {
    ZorDesktopEntry dir(directory.c_str());
    if (!dir.isLoaded()) return;
    List<char> categories;
    dir.getCategories(&categories);
    for (ListNode<char>* p = AppEntries().head; p && p->item && *p->item; p = p->next) {
        const char* base = BaseName(p->item);
        std::string excluded = std::string("!") + base;
        if (ListFindString(&categories, excluded.c_str(), false)) continue;
        bool named = ListFindString(&categories, base, false) != nullptr;
        // Each entry is read once, whatever the number of categories.
        ZorDesktopEntry app(p->item);
        if (std::strcmp(app.getType(), "Application") || !app.isValid() || !app.isSuitable() ||
            !app.isDisplayable())
            continue;
        List<char> own;
        app.getCategories(&own);
        bool match = named;
        for (ListNode<char>* c = categories.head; !match && c && c->item && *c->item; c = c->next)
            if (ListFindString(&own, c->item, false)) match = true;
        FreeStringList(&own);
        if (match) copies->push_back(p->item);
    }
    FreeStringList(&categories);
}

// True when the folder holds only what setup put into page n's folder,
// unchanged: its ".directory", the template's files and copied applications.
bool OnlySetupFiles(const std::string& folder, int n) {
    std::string tmpl = Template(n);
    bool hasTemplate = IsDir(tmpl);
    for (const std::string& name : Names(folder, true)) {
        std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        if (name == ".directory") {
            if (hasTemplate) {
                if (!SameContent(path, tmpl + "/.directory")) return false;
            } else {
                std::string text;
                if (ZorReadRegularFile(path, text, 1 << 16, nullptr) != 0 ||
                    text != DesktopFolderDirectoryText(n))
                    return false;
            }
            continue;
        }
        if (hasTemplate && SameContent(path, tmpl + "/" + name)) continue;
        bool copied = false;
        for (ListNode<char>* p = AppEntries().head; !copied && p && p->item; p = p->next)
            if (name == BaseName(p->item) && SameContent(path, p->item)) copied = true;
        if (!copied) return false;
    }
    return true;
}

void RemovePageFolder(const std::string& folder, int n) {
    if (!OnlySetupFiles(folder, n)) {
        LogMessage("Desktop folder %s of a page above the page count holds files of its own, kept",
                   folder.c_str());
        return;
    }
    RunOn({"/bin/rm", "-f", "-r", "--", folder}, folder);
}

void CreatePageFolder(int n) {
    std::string folder = PageFolder(n);
    if (MakeDirectory(folder.c_str(), nullptr, 0700) != 0 || !IsDir(folder)) return;
    chmod(folder.c_str(), 0700);
    std::string tmpl = Template(n);
    if (!IsDir(tmpl)) {
        std::string path = folder + "/.directory";
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            LogMessage("Can't create %s", path.c_str());
            return;
        }
        std::fputs(DesktopFolderDirectoryText(n), f);
        std::fclose(f);
        return;
    }
    // One copy: the template's files, then the applications its entry's
    // categories name (a later name of the same file wins, as before).
    std::vector<std::string> files;
    for (const std::string& name : Names(tmpl, false)) files.push_back(tmpl + "/" + name);
    if (Exists(tmpl + "/.directory")) files.push_back(tmpl + "/.directory");
    AddApplications(tmpl + "/.directory", &files);
    CopyInto(files, folder);
}

// A desktop folder that is in the way of the link: an empty one goes, one
// holding only hidden files is moved aside under a free name; one with
// visible files, or one not below the home folder, stays.
void ClearDesktopFolder(const std::string& desktop) {
    struct stat st;
    if (lstat(desktop.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    std::string real = Real(desktop), home = Real(Dir(ZOR_DIR_HOME));
    if (real.empty() || home.empty() || real.size() <= home.size() + 1 ||
        real.compare(0, home.size(), home) != 0 || (home != "/" && real[home.size()] != '/'))
        return;
    std::vector<std::string> names = Names(desktop, true);
    for (const std::string& name : names)
        if (name[0] != '.') return;
    if (names.empty()) {
        if (rmdir(desktop.c_str()) != 0)
            LogMessage("Can't rmdir(%s) due to: %s", desktop.c_str(), std::strerror(errno));
        return;
    }
    for (int i = 1; i < 1000; ++i) {
        std::string aside = desktop + ".saved" + (i > 1 ? std::to_string(i) : "");
        if (Exists(aside)) continue;
        if (rename(desktop.c_str(), aside.c_str()) == 0)
            LogMessage("Desktop folder %s holds only hidden files, moved to %s", desktop.c_str(),
                       aside.c_str());
        else
            LogMessage("Can't rename(%s,%s) due to: %s", desktop.c_str(), aside.c_str(),
                       std::strerror(errno));
        return;
    }
}

}  // namespace

bool DesktopFolderCopiesRunning() { return !gCopies.empty(); }

const char* DesktopFolderDirectoryText(int n) {
    static std::string text;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "[Desktop Entry]\nName=Desktop %d\nName[ru]=%s %d\nType=Directory\n"
                  "Icon=user-desktop\nX-ZOR-IconContext=Places\n",
                  n, GetZorWMMessage(92, "Desktop"), n);
    text = buf;
    return text.c_str();
}

void SetupDesktopFolders(int first, int last, bool removeOthers) {
    first = std::max(first, 1);
    last = std::max(first, last);
    std::string desktops = Desktops();
    if (!Exists(desktops) && MakeDirectory(desktops.c_str(), nullptr, 0700) == 0) {
        chmod(desktops.c_str(), 0700);
        std::string source = Dir(ZOR_DIR_SYSTEM) + "/Desktops/.directory";
        if (Exists(source)) CopyInto({source}, desktops);
    }
    if (first > kMaxPages) return;
    for (int n = first; n <= kMaxPages; ++n) {
        std::string folder = PageFolder(n);
        if (n > last) {
            if (!removeOthers) return;
            if (IsDir(folder)) RemovePageFolder(folder, n);
            continue;
        }
        if (IsDir(folder)) continue;
        if (Exists(folder)) unlink(folder.c_str());
        CreatePageFolder(n);
    }
}

bool LinkDesktopFolder(int n) {
    if (n < 1) return false;
    std::string desktop = Dir(ZOR_DIR_DESKTOP);
    if (desktop.empty()) return false;
    struct stat st;
    if (lstat(desktop.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (unlink(desktop.c_str()) != 0) {
            LogMessage("Can't unlink(%s) due to: %s", desktop.c_str(), std::strerror(errno));
            return false;
        }
    } else if (desktop != Dir(ZOR_DIR_HOME)) {
        ClearDesktopFolder(desktop);
    }
    std::string target = PageFolder(n);
    if (!IsDir(target)) SetupDesktopFolders(n, n, false);
    if (!makeRelativeSymlink(target.c_str(), desktop.c_str())) {
        LogMessage("Can't symlink(%s,%s) due to: %s", target.c_str(), desktop.c_str(),
                   std::strerror(errno));
        return false;
    }
    return true;
}

void SwitchDesktopFolder(int newPage, int oldPage) {
    if (!UseDesktop || !PagerMultiDesktop || newPage == oldPage) return;
    RemoveInotifyWatch(gDesktopWatch);
    gDesktopWatch = -1;
    DesktopSaveIconPositions(oldPage);
    gDesktopReloading = true;
    LinkDesktopFolder(newPage + 1);
    DesktopDeleteIcons();
    gDesktopItems = PruneMenuItems(gDesktopItems, MI_STATIC);
    gDesktopItems = nullptr;
    LoadDesktopFolder();
    IconLoadImages();
    DesktopCreateIcons();
    DesktopRepositionIcons();
    gDesktopWatch = AddInotifyWatch(Dir(ZOR_DIR_DESKTOP).c_str(), kFolderWatchMask);
    gDesktopReloading = false;
}

namespace {
// The user's configuration, prepared at start, gets the first page's folder.
void SetUpFirstDesktopFolder() {
    SetupDesktopFolders(1, 1, false);
    LinkDesktopFolder(1);
}
[[maybe_unused]] const bool kFirstDesktopFolderHookSet =
    (gFirstDesktopFolderHook = SetUpFirstDesktopFolder, true);
}  // namespace
